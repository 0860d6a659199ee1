#include "update/UpdateProcedure.h"

// Work in progress: the update procedure is being written in this file.
void RunUpdate() {}
LinkResult RunReset() { return LinkOk; }
LinkResult ReadDeviceConfig(DeviceInfo&) { return LinkOk; }
std::string ChooseUpdateFile() { return {}; }
void RememberUpdateDir(const std::string&) {}
void FlashUpdate() {}
LinkResult ResetDevice() { return LinkOk; }
