// The one entry PrintBench keeps in the desktop's secret service (libsecret): schema
// "org.printbench.ModulePassword", attribute "purpose" = "open-device". Every call talks to the
// service over the session bus and waits for its answer.
#pragma once

#include <optional>
#include <string>

namespace pb {

// The stored secret; nothing when there is none or no secret service answers.
std::optional<std::string> LookupSecret();
// Stores the secret in the default collection in place of an earlier one; false when no secret
// service takes it.
bool StoreSecret(const std::string &secret);
// Removes the stored secret, if any.
void ClearSecret();

} // namespace pb
