// The proxy password as the catalogue stores it: encrypted under a key only this user can read.
//
// The key is a random secretbox key in "<XDG data folder>/fenk/proxy-password.key" (file 0600,
// folder 0700), made the first time a password is protected. The stored form is the Base64
// text (the catalogue's codec) of the nonce followed by the secretbox cipher text of the
// password's UTF-16LE code units.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fenk {

// The protected form of a non-empty password; empty optional when no key can be had (the
// caller then stores nothing readable).
std::optional<std::u16string> ProtectPassword(std::u16string_view password);

// The password a protected value holds; empty optional when the value does not decrypt under
// this user's key (a readable password, another machine's value, a damaged one, no key yet).
std::optional<std::u16string> UnprotectPassword(std::u16string_view stored);

// Whether a stored value has the form of a protected password: nothing but Base64 text whose
// bytes hold a nonce, a MAC and whole UTF-16 units. A password typed into the file by hand is
// short of that; one this user's key cannot open (another key file, another machine) is not.
bool LooksProtected(std::u16string_view stored);

// Whether passwords can be protected: the key is there or can be made now.
bool CanProtectPasswords();

// "$XDG_DATA_HOME/fenk/proxy-password.key", or under "$HOME/.local/share" when XDG_DATA_HOME is
// unset or not absolute; empty when neither folder is known.
std::string PasswordKeyPath();

}  // namespace fenk
