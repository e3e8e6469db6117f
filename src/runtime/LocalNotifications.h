#pragma once
// The platform's local-notification service: channels, notifications scheduled for a local
// date and time with an explicit id, and cancelling every notification this program scheduled.
// Calls never block; a service that turns out not to answer says so once in the log.
#include <cstdint>
#include <string>

namespace zq {

class LocalNotifications {
public:
    // A local calendar date and time, to the minute.
    struct LocalDateTime {
        int year = 1970;
        int month = 1;  // 1..12
        int day = 1;    // 1..31
        int hour = 0;
        int minute = 0;
    };
    struct Channel {
        std::string id;
        std::string name;
        std::string description;
        int importance = 3;  // 0..5; 3 is the default, 4 and 5 are urgent, 1 and 2 low
    };
    struct Notification {
        std::string title;
        std::string text;
        LocalDateTime fireTime;
        std::string channelId;
        std::int64_t id = 0;
    };

    virtual ~LocalNotifications() = default;
    virtual void RegisterChannel(const Channel& channel) = 0;
    virtual void CancelAll() = 0;
    // std::invalid_argument for a channel that was never registered.
    virtual void Schedule(const Notification& notification) = 0;
};

}  // namespace zq
