#pragma once

#include <string>

// The requests to end the program that come while blocks are being written (Ctrl-C, Ctrl-\, SIGTERM, the
// terminal closing; on Windows the console's Ctrl-C, Ctrl-Break, closing, logoff and shutdown): ending then
// would leave the controller in its loader with half an image. While armed, each one only prints `notice` on
// standard error and is remembered; the program ends once the transfer is over. Outside the armed time they
// end the program as they always do. One instance at a time.
class TransferSignals {
 public:
  explicit TransferSignals(std::string notice);
  ~TransferSignals();
  TransferSignals(const TransferSignals&) = delete;
  TransferSignals& operator=(const TransferSignals&) = delete;

  // From the first block on; again is harmless.
  void Arm();
  // Back to the usual handling; true when a request came while armed.
  bool Disarm();
  // Whether a request has come since it was armed (it stays armed).
  bool Requested() const;

 private:
  std::string notice_;
  bool armed_ = false;
};

// For the whole run: a standard stream whose reader has gone fails its writes instead of ending the program.
void IgnoreClosedStreams();
