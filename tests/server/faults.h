// The faults a test has switched on, read by every connection of the server.
#pragma once

#include "tests/server/options.h"

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace lumbrio::testserver {

class FaultPlan {
 public:
  // Read every frame and answer none, the handshake included.
  void set_silent(bool on) {
    std::lock_guard lock(mutex_);
    silent_ = on;
  }
  bool silent() const {
    std::lock_guard lock(mutex_);
    return silent_;
  }

  // Push every envelope frame twice, with the same envelope id.
  void set_deliver_twice(bool on) {
    std::lock_guard lock(mutex_);
    deliver_twice_ = on;
  }
  bool deliver_twice() const {
    std::lock_guard lock(mutex_);
    return deliver_twice_;
  }

  // Read every acknowledgement and forget it: the envelopes stay stored and
  // come again at the next connection, as after a kill before the ack went out.
  void set_drop_acks(bool on) {
    std::lock_guard lock(mutex_);
    drop_acks_ = on;
  }
  bool drop_acks() const {
    std::lock_guard lock(mutex_);
    return drop_acks_;
  }

  // Every frame the device sends is read at once and handled `delay` later,
  // in arrival order: a slow uplink. Zero switches it off.
  void set_uplink_delay(const std::string& device_id, std::chrono::milliseconds delay) {
    std::lock_guard lock(mutex_);
    if (delay.count() > 0) {
      uplink_delays_[device_id] = delay;
    } else {
      uplink_delays_.erase(device_id);
    }
  }
  std::chrono::milliseconds uplink_delay(const std::string& device_id) const {
    std::lock_guard lock(mutex_);
    auto it = uplink_delays_.find(device_id);
    return it == uplink_delays_.end() ? std::chrono::milliseconds(0) : it->second;
  }

  // A registration gets its "registered" answer, then the connection closes without "ready".
  void set_close_after_registration(bool on) {
    std::lock_guard lock(mutex_);
    close_after_registration_ = on;
  }
  bool close_after_registration() const {
    std::lock_guard lock(mutex_);
    return close_after_registration_;
  }

  // A registration is answered with this frame instead, registers nothing and is closed.
  void set_registration_answer(std::optional<std::string> frame) {
    std::lock_guard lock(mutex_);
    registration_answer_ = std::move(frame);
  }
  std::optional<std::string> registration_answer() const {
    std::lock_guard lock(mutex_);
    return registration_answer_;
  }

  // Sent after every good "prove", before "ready".
  void set_before_ready(std::optional<std::string> frame) {
    std::lock_guard lock(mutex_);
    before_ready_ = std::move(frame);
  }
  std::optional<std::string> before_ready() const {
    std::lock_guard lock(mutex_);
    return before_ready_;
  }

  // `device` empty: every device's requests of `op`; else only that device's,
  // on top of the fault set for every device.
  void set_request_fault(const std::string& op, RequestFault fault, const std::string& device = {}) {
    std::lock_guard lock(mutex_);
    request_faults_[{op, device}] = fault;
  }
  RequestFault request_fault(const std::string& op, const std::string& device) const {
    std::lock_guard lock(mutex_);
    auto it = request_faults_.find({op, device});
    if (it == request_faults_.end() || it->second == RequestFault::none) it = request_faults_.find({op, std::string()});
    return it == request_faults_.end() ? RequestFault::none : it->second;
  }

  // Also restarts the count of blob requests.
  void set_blob_faults(BlobFaults faults) {
    std::lock_guard lock(mutex_);
    blob_faults_ = faults;
    blob_requests_ = 0;
  }
  // The n-th "send" request from now (1 = the next) cuts its connection
  // unanswered and undelivered; 0 switches it off.
  void set_cut_at_send(std::size_t n) {
    std::lock_guard lock(mutex_);
    cut_at_send_ = n;
  }
  // Counts one "send" request; true when it is the one to cut.
  bool next_send_cut() const {
    std::lock_guard lock(mutex_);
    if (cut_at_send_ == 0) return false;
    return --cut_at_send_ == 0;
  }

  BlobFaults blob_faults() const {
    std::lock_guard lock(mutex_);
    return blob_faults_;
  }
  // Counts one blob request; true when it is the one to answer with the wrong kind.
  bool next_blob_request_wrong() const {
    std::lock_guard lock(mutex_);
    return ++blob_requests_ == blob_faults_.wrong_kind_at;
  }

  void set_restore_faults(RestoreFaults faults) {
    std::lock_guard lock(mutex_);
    restore_faults_ = faults;
  }
  RestoreFaults restore_faults() const {
    std::lock_guard lock(mutex_);
    return restore_faults_;
  }

 private:
  mutable std::mutex mutex_;
  bool silent_ = false;
  bool deliver_twice_ = false;
  bool drop_acks_ = false;
  bool close_after_registration_ = false;
  std::optional<std::string> registration_answer_;
  std::optional<std::string> before_ready_;
  std::map<std::pair<std::string, std::string>, RequestFault> request_faults_;  // (op, device or empty)
  std::map<std::string, std::chrono::milliseconds> uplink_delays_;                // device -> delay
  BlobFaults blob_faults_;
  RestoreFaults restore_faults_;
  mutable std::size_t blob_requests_ = 0;
  mutable std::size_t cut_at_send_ = 0;
};

}  // namespace lumbrio::testserver
