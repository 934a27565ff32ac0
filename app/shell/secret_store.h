// PrintBench's entries in the desktop's secret service (libsecret): schema
// "org.printbench.ModulePassword", attributes "purpose" = "open-device" and "module" = the
// module's key (remembered_password.h), one entry per module. Every call talks to the service
// over the session bus and waits for its answer, a prompt included: callers run them on a
// worker thread (password_keeper.h), never on the dialog's.
#pragma once

#include <string>
#include <vector>

namespace pb {

enum class SecretOutcome {
    Done,        // stored, found or cleared
    NotFound,    // a lookup found no entry
    Unavailable, // no secret service answers (no session bus, no daemon)
    Declined,    // the operator dismissed the prompt that creates or unlocks the keyring
    Failed,      // the service answered with an error (or the call was cancelled)
};

// A call that another thread may end: a prompt that still waits for the operator is given up.
class SecretCall {
  public:
    SecretCall();
    ~SecretCall();
    SecretCall(const SecretCall &) = delete;
    SecretCall &operator=(const SecretCall &) = delete;
    void cancel(); // any thread
    void *cancellable() const { return cancellable_; }

  private:
    void *cancellable_; // GCancellable, kept out of this header (GLib and Qt disagree on names)
};

struct StoredSecret {
    std::string module;
    std::string secret;
};

// Every remembered module password the service gives (unlocking the keyring may prompt).
SecretOutcome LoadSecrets(std::vector<StoredSecret> &found, SecretCall *call = nullptr);
// The entry of one module.
SecretOutcome LookupSecret(const std::string &module, std::string &secret,
                           SecretCall *call = nullptr);
// Stores the module's secret in the default collection in place of an earlier one; creates the
// collection, or unlocks it, when needed (both may prompt).
SecretOutcome StoreSecret(const std::string &module, const std::string &secret,
                          SecretCall *call = nullptr);
// Removes the module's entry, if any.
SecretOutcome ClearSecret(const std::string &module, SecretCall *call = nullptr);

} // namespace pb
