#include "app/SignalClose.h"

// Windows asks a windowed program to end with WM_CLOSE, which already reaches the window's close handler;
// there are no signals to route.
SignalClose::SignalClose(std::function<void()> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal)) {}

SignalClose::~SignalClose() = default;

void SignalClose::Drain() {}
