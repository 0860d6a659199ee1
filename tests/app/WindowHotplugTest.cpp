// The window with a hotplug watch whose descriptor its event loop waits on: the window takes the events in
// as they arrive, and a wait for the controller's return polls at the announcement, whatever the poll's
// hold-off.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QPlainTextEdit>

#include "WindowFixture.h"
#include "link/HotplugWatch.h"
#include "link/LinkHooks.h"
#include "sim/EmulatedController.h"

namespace {

// Events are bytes in a pipe: its read end is as readable as a udev monitor's socket.
class PipeHotplugWatch final : public HotplugWatch {
 public:
  PipeHotplugWatch() {
    if (pipe2(ends_, O_NONBLOCK | O_CLOEXEC) != 0) {
      ends_[0] = ends_[1] = -1;
    }
  }
  ~PipeHotplugWatch() override {
    close(ends_[0]);
    close(ends_[1]);
  }
  PipeHotplugWatch(const PipeHotplugWatch&) = delete;
  PipeHotplugWatch& operator=(const PipeHotplugWatch&) = delete;

  void Announce() { ASSERT_EQ(write(ends_[1], "+", 1), 1); }
  // Bytes still unread.
  bool Pending() const {
    pollfd readable{ends_[0], POLLIN, 0};
    return poll(&readable, 1, 0) == 1;
  }

  int Descriptor() const override { return ends_[0]; }
  void Wait(std::uint32_t maxMilliseconds) override {
    pollfd readable{ends_[0], POLLIN, 0};
    poll(&readable, 1, static_cast<int>(maxMilliseconds));
  }

 protected:
  bool DrainEvents() override {
    char bytes[64];
    bool any = false;
    while (read(ends_[0], bytes, sizeof bytes) > 0) {
      any = true;
    }
    return any;
  }

 private:
  int ends_[2];
};

class WindowHotplug : public WindowTest {};

TEST_F(WindowHotplug, TheWindowTakesEventsInAsTheyArrive) {
  PipeHotplugWatch watch;
  ASSERT_GE(watch.Descriptor(), 0);
  form->WatchHotplug(&watch);
  const std::uint64_t before = watch.Changes();
  watch.Announce();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !watch.Pending(); }, 2000));
  EXPECT_EQ(watch.Changes(), before + 1);
}

// A hold-off far longer than the wait: only the announcement can let the controller be seen in time.
TEST_F(WindowHotplug, AWaitForTheReturnPollsAtTheAnnouncement) {
  PipeHotplugWatch watch;
  form->WatchHotplug(&watch);
  EmulatedController controller(ControllerConfig{}, &SteadyTickCount);
  transport.AddDevice({.path = "sim-0"}, controller);
  controller.Unplug();
  form->Link().PollHoldOff = 1000;
  form->TimerQORNOVRATOUCHTest->start();
  QTimer::singleShot(300, [&] {
    controller.Plug();
    watch.Announce();
  });
  EXPECT_TRUE(form->Monitor().AwaitReturn(10, 100));
  EXPECT_TRUE(form->Memo->toPlainText().contains("Контроллер подключен"));
}

}  // namespace
