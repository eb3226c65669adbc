#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "support/task_context.h"
#include "web/url_error.h"

namespace orv::NetworkReach {

// Which kind of service a failed transfer went to.
enum class Service {
  musicDatabase,  // the music database, which every match depends on
  other,          // the cover and store services, which cost a cover or a genre at most
};

// The per-file network record: what the web clients met while one file was
// looked up. Shared by reference between the look-up that made it and every
// client that records into it. Each field is read and written under the
// record's lock, one field access at a time.
class Box {
 public:
  Box() = default;
  Box(const Box&) = delete;
  Box& operator=(const Box&) = delete;

  // Some web service answered (an HTTP response of any status, or an answer
  // remembered from earlier).
  void setGotAnswer();
  bool gotAnswer() const;

  // Records the code as the first failure unless it is a cancellation or a
  // failure is already recorded (the first failure wins); a failure of the
  // music database is also recorded as the database's first failure.
  void noteFailure(UrlErrorCode code, Service service = Service::other);
  // The first failure of any service.
  std::optional<UrlErrorCode> firstFailure() const;
  // The first failure of the music database. Judging a look-up by this one
  // keeps a blocked cover or store host from reading as a missing database.
  std::optional<UrlErrorCode> firstDatabaseFailure() const;

  // A cover search ended with no answer from the cover services.
  void setCoverNoAnswer();
  bool coverNoAnswer() const;

 private:
  mutable std::mutex lock_;
  bool gotAnswer_ = false;
  std::optional<UrlErrorCode> firstFailure_;
  std::optional<UrlErrorCode> firstDatabaseFailure_;
  bool coverNoAnswer_ = false;
};

// The current task's record: absent unless a look-up bound one. A binding
// lasts for the extent of a Binding object on the stack (and of every thread
// that re-binds the same task context); a nested binding hides the outer one.
extern const TaskLocal<std::shared_ptr<Box>> box;

// The record bound to the calling thread's task, or null.
std::shared_ptr<Box> current();

// Binds a record as the current one for the scope's extent.
class Binding {
 public:
  explicit Binding(std::shared_ptr<Box> record) : binding_(box, std::move(record)) {}

 private:
  TaskLocal<std::shared_ptr<Box>>::Binding binding_;
};

}  // namespace orv::NetworkReach
