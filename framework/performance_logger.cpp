/*
 * Supplies empty bodies, so calls need no pairing or order.
 */
#include "framework/performance_logger.h"

CNQPerformanceLogger::~CNQPerformanceLogger() = default;

void CNQPerformanceLogger::Log(std::string_view) {}

void CNQPerformanceLogger::Start() {}

void CNQPerformanceLogger::Stop() {}
