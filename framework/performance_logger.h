// CNQPerformanceLogger: timing records for long routines. In this system it records nothing:
// Log, Start and Stop have no effect, so a routine may keep one for its whole duration.
#pragma once

#include <string_view>

class CNQPerformanceLogger {
 public:
  CNQPerformanceLogger() = default;
  virtual ~CNQPerformanceLogger();
  CNQPerformanceLogger(const CNQPerformanceLogger&) = delete;
  CNQPerformanceLogger& operator=(const CNQPerformanceLogger&) = delete;

  void Log(std::string_view line);
  void Start();
  void Stop();
};
