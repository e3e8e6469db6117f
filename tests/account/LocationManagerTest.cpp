/*
 * Drives LocationManager frame by frame on a virtual clock, so hours of its schedule pass without
 * real waiting. A fake service counts the starts and hands out a fixed position, which lets the
 * tests see when the manager asks for a fix and when it stops asking. The remaining tests check
 * the EEA lookup and the parsing and opening of a location setting directly, without a loop.
 */
#include <gtest/gtest.h>

#include "account/EEAMap.h"
#include "account/LocationManager.h"
#include "runtime/FrameLoop.h"
#include "runtime/VirtualFrameClock.h"
#include "shell/Utils.h"

namespace zq {
namespace {

// A location service that reports a fix one frame after it is started.
struct FakeLocationService : LocationService {
    bool enabled = true;
    int starts = 0;
    int framesRunning = 0;
    Status status = Status::Stopped;
    bool IsEnabledByUser() const override { return enabled; }
    void Start() override {
        ++starts;
        status = Status::Initializing;
    }
    void Stop() override { status = Status::Stopped; }
    // The poll itself moves the state on: the first call after Start turns Initializing into
    // Running. A manager that never polls would never get a fix.
    Status GetStatus() override {
        if (status == Status::Initializing) status = Status::Running;
        return status;
    }
    double Latitude() const override { return 50.0; }
    double Longitude() const override { return 10.0; }
};

TEST(LocationManager, OneFixAtStartUpThenNoneForSixHours) {
    // Half a second per frame, hence the factor 2 in the loops below: 5 * 3600 * 2 frames are five
    // hours.
    VirtualFrameClock clock{0.5};
    FrameLoop loop{clock};
    Scheduler scheduler{loop};
    FakeLocationService service;
    LocationManager location(scheduler, loop, service);
    EXPECT_FALSE(location.GetLocation());
    for (int i = 0; i < 4; ++i) loop.RunFrame();
    ASSERT_TRUE(location.GetLocation());
    EXPECT_FLOAT_EQ(location.GetLocation()->latitude, 50.0f);
    EXPECT_EQ(service.starts, 1);
    // Reads the field instead of calling GetStatus, which could change the state.
    EXPECT_EQ(service.status, LocationService::Status::Stopped);  // stopped in the frame of the fix
    // Five hours of watchdog runs start nothing.
    for (int i = 0; i < 5 * 3600 * 2; ++i) loop.RunFrame();
    EXPECT_EQ(service.starts, 1);
    // Past six hours the next run asks again.
    for (int i = 0; i < 1 * 3600 * 2 + 300; ++i) loop.RunFrame();
    // The 300 extra frames add 150 seconds beyond the sixth hour, room for the next watchdog run
    // to notice that the fix is old.
    EXPECT_EQ(service.starts, 2);
}

TEST(LocationManager, DisabledByTheUserNeverStarts) {
    VirtualFrameClock clock{1.0};
    FrameLoop loop{clock};
    Scheduler scheduler{loop};
    FakeLocationService service;
    // Set before the manager is built, so it never sees the service as enabled.
    service.enabled = false;
    LocationManager location(scheduler, loop, service);
    for (int i = 0; i < 200; ++i) loop.RunFrame();
    EXPECT_EQ(service.starts, 0);
    EXPECT_FALSE(location.GetLocation());
    // An empty location is valid input here and hashes to 0.
    EXPECT_EQ(Utils::ToGeoHash(location.GetLocation()), 0);
}

// Arguments are latitude, then longitude. Moscow's latitude of 55.75 lies between those of Paris
// and Stockholm, so its longitude has to exclude it; Cape Town has nearly Stockholm's longitude,
// so there the latitude decides.
TEST(EEAMap, CentralEuropeIsInsideNorthAmericaIsNot) {
    EXPECT_TRUE(EEAMap::IsInEEA(50.0f, 10.0f));
    EXPECT_TRUE(EEAMap::IsInEEA(48.85f, 2.35f));    // Paris
    EXPECT_TRUE(EEAMap::IsInEEA(59.33f, 18.07f));   // Stockholm
    EXPECT_FALSE(EEAMap::IsInEEA(40.7f, -74.0f));   // New York
    EXPECT_FALSE(EEAMap::IsInEEA(55.75f, 37.62f));  // Moscow lies east of the line
    EXPECT_FALSE(EEAMap::IsInEEA(-33.9f, 18.4f));   // Cape Town
}

TEST(LocationService, ParsesTheSetting) {
    // The outer parentheses are needed: the macro would otherwise split its arguments at the comma
    // inside the braces.
    EXPECT_EQ(LocationService::ParseLatLon("52.52,13.405"), (std::pair{52.52, 13.405}));
    EXPECT_EQ(LocationService::ParseLatLon("-33.9, 18.4"), (std::pair{-33.9, 18.4}));
    // Latitude ends at 90 and longitude at 180, so 91 and 181 are refused. A nan compares false
    // with every bound and needs refusing explicitly or by a test that demands being in range;
    // 1e999 is too large for a double.
    for (const char* bad : {"", "52.52", "91,0", "0,181", "a,b", "1,2,3", "nan,0", "1e999,0"})
        EXPECT_FALSE(LocationService::ParseLatLon(bad)) << bad;
    auto off = LocationService::Open("test", "off", false);
    EXPECT_FALSE(off->IsEnabledByUser());
    auto fixed = LocationService::Open("test", "52.52,13.405", false);
    fixed->Start();
    // A fixed position is ready at the first poll after Start, with no frame run in between.
    ASSERT_EQ(fixed->GetStatus(), LocationService::Status::Running);
    EXPECT_DOUBLE_EQ(fixed->Latitude(), 52.52);
    auto none = LocationService::Open("test", "", false);
    none->Start();
    EXPECT_EQ(none->GetStatus(), LocationService::Status::Failed);
}

}  // namespace
}  // namespace zq
