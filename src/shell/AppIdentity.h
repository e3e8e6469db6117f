#pragma once
// The names the game goes by on the desktop, handed to the runtime by the programs. Stored data
// is found by them (the data and config folders, the keyring schema of saved secrets), so they
// must not change.
#include "runtime/SecretStore.h"

namespace zq {

class AppIdentity {
public:
    // $XDG_DATA_HOME/zelquin, $XDG_CONFIG_HOME/zelquin/zelquin.toml, the program's name, the
    // HTTP User-Agent.
    static constexpr const char* NAME = "zelquin";
    // The window title and the prefix of keyring labels.
    static constexpr const char* TITLE = "Zelquin";
    // The one reverse-DNS id of the desktop entry, the AppStream metainfo, the icon, the window
    // class, the GeoClue desktop id and the notifications.
    static constexpr const char* APP_ID = "io.zelquin.Zelquin";
    // The schema of saved secrets; kept as it was, so that stored sign-ins are still found.
    static constexpr const char* KEYRING_SCHEMA = "io.zelquin.Secret";

    static SecretStore::KeyringNames Keyring() { return {KEYRING_SCHEMA, TITLE}; }
};

}  // namespace zq
