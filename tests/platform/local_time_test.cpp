/*
 * Compares GetLocalTime with what localtime_r gives for the same moment, in three time zones set
 * through TZ.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "platform/win32.h"
#include "scoped_environment.h"

namespace {

using fiowin_test::ScopedEnv;

bool Matches(const SYSTEMTIME& got, const tm& expected) {
  return got.wYear == expected.tm_year + 1900 && got.wMonth == expected.tm_mon + 1 &&
         got.wDay == expected.tm_mday && got.wDayOfWeek == expected.tm_wday &&
         got.wHour == expected.tm_hour && got.wMinute == expected.tm_min &&
         got.wSecond == expected.tm_sec;
}

TEST(GetLocalTime, IsTheLocalCalendarTime) {
  for (const char* zone : {"UTC0", "EST5EDT,M3.2.0,M11.1.0", "NPT-5:45"}) {
    ScopedEnv tz("TZ", zone);
    tzset();
    // The clock is read on both sides of the call, so a second that turns over in between still
    // matches one of the two readings.
    time_t before = time(nullptr);
    SYSTEMTIME now;
    GetLocalTime(&now);
    time_t after = time(nullptr);
    tm first{};
    tm second{};
    localtime_r(&before, &first);
    localtime_r(&after, &second);
    EXPECT_TRUE(Matches(now, first) || Matches(now, second)) << zone;
    EXPECT_LT(now.wMilliseconds, 1000);
  }
  tzset();
}

}  // namespace
