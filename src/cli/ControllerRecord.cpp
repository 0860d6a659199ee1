/*
 * Turns a controller's identity into its stable id and its JSON record. ControllerJson reads the
 * DeviceInfo, adds its members in a fixed order through one JsonObject and takes the id from
 * ControllerId.
 */
#include "cli/ControllerRecord.h"

#include "cli/JsonText.h"
#include "lang/TextFormat.h"
#include "link/DeviceHandle.h"

std::string ControllerId(std::uint32_t serialNumber) {
  // The cast makes the argument match %lu where std::uint32_t is not unsigned long.
  return FormatText("velt4on-%lu", static_cast<unsigned long>(serialNumber));
}

std::string ControllerJson(const std::string& path, const DeviceInfo& info) {
  const char* mode = info.RunsApplication() ? "application" : "loader";
  JsonObject json;
  json.Add("path", path)
      .Add("id", ControllerId(info.SerialNumber()))
      .Add("mode", mode)
      .Add("firmware", mode)
      .Add("name", info.DisplayName())
      .Add("serial", static_cast<std::int64_t>(info.SerialNumber()))
      .Add("loaderVersion", VersionText(info.LoaderVersion()));
  // Zero counts as having no application version: the key stays in the record with null, so a
  // reader finds the same keys for every controller.
  if (info.ApplicationVersion() != 0) {
    json.Add("applicationVersion", VersionText(info.ApplicationVersion()));
  } else {
    json.AddNull("applicationVersion");
  }
  // Only interfaces with exactly these ids and strings are taken for a controller.
  json.Add("deviceCode", static_cast<unsigned>(info.DeviceCode()))
      .Add("deviceType", static_cast<unsigned>(info.DeviceType()))
      .Add("vendorId", FormatText("%04x", static_cast<unsigned>(ControllerVendorId)))
      .Add("productId", FormatText("%04x", static_cast<unsigned>(ControllerProductId)))
      .Add("manufacturer", ControllerManufacturer)
      .Add("product", ControllerProduct);
  return json.Text();
}
