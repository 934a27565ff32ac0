// Kept apart from Qt: GLib's headers use a name that Qt defines as a macro.
#include "secret_store.h"

// The D-Bus path calls tell a dismissed prompt ("/" for the new collection, nothing unlocked)
// from a failure; the password calls alone report both as one error.
#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace pb {

namespace {

// Stored with every password and matched by every search here, so changing it would hide the
// passwords already stored.
constexpr const char *kPurpose = "open-device";
constexpr const char *kNewCollectionLabel = "Default keyring";
constexpr const char *kCollectionLabelProperty = "org.freedesktop.Secret.Collection.Label";
constexpr const char *kNoObject = "/"; // the path D-Bus calls give for "none"

// Static because libsecret is handed its address on each call. The entry with the null name ends
// the attribute list, and SECRET_SCHEMA_NONE makes lookups match the schema name as well.
const SecretSchema *PasswordSchema() {
    static const SecretSchema schema = {"org.printbench.ModulePassword",
                                        SECRET_SCHEMA_NONE,
                                        {{"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {"module", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                        0,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};
    return &schema;
}

// Without a call the cancellable is null, which GLib takes as an operation that cannot be
// cancelled.
GCancellable *CancellableOf(SecretCall *call) {
    return call ? static_cast<GCancellable *>(call->cancellable()) : nullptr;
}

// True when a session bus can be reached without starting one: GLib would otherwise launch a
// bus of its own through dbus-launch (a fork of the whole program) on a desktop that has none.
bool SessionBusKnown() {
    // A non-empty address is accepted without trying it. Otherwise the bus socket must exist in
    // the runtime folder, for example /run/user/1000/bus.
    const char *address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && address[0] != '\0')
        return true;
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime != nullptr && runtime[0] != '\0' &&
           ::access((std::string(runtime) + "/bus").c_str(), F_OK) == 0;
}

// The service over the session bus with a session for secrets; nullptr when none answers.
SecretService *OpenService(SecretCall *call) {
    if (!SessionBusKnown())
        return nullptr;
    GError *error = nullptr;
    SecretService *service =
        secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, CancellableOf(call), &error);
    // The reason is dropped: callers see only nullptr, also after a cancel. A service that is
    // returned carries a reference the caller must release.
    g_clear_error(&error);
    return service;
}

bool IsNone(const gchar *path) {
    return path == nullptr || std::strcmp(path, kNoObject) == 0;
}

// The default collection, created when there is none; Declined when its prompt is dismissed.
SecretOutcome DefaultCollection(SecretService *service, SecretCall *call, gchar **path) {
    // The path handed back through the pointer belongs to the caller, who frees it with g_free
    // whatever the outcome.
    GError *error = nullptr;
    *path = secret_service_read_alias_dbus_path_sync(service, SECRET_COLLECTION_DEFAULT,
                                                     CancellableOf(call), &error);
    if (error != nullptr) {
        g_error_free(error);
        return SecretOutcome::Failed;
    }
    if (!IsNone(*path))
        return SecretOutcome::Done;
    // The "/" string is an allocation too and must go before the pointer is overwritten below.
    g_free(*path);
    GHashTable *properties = g_hash_table_new_full(
        g_str_hash, g_str_equal, nullptr, reinterpret_cast<GDestroyNotify>(g_variant_unref));
    // A new GVariant has a floating reference; sinking it gives the table one of its own, which
    // its destroy function drops. The key is a constant, so the table has no destroy function for
    // keys.
    g_hash_table_insert(properties, const_cast<char *>(kCollectionLabelProperty),
                        g_variant_ref_sink(g_variant_new_string(kNewCollectionLabel)));
    *path = secret_service_create_collection_dbus_path_sync(
        service, properties, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_CREATE_NONE,
        CancellableOf(call), &error);
    g_hash_table_unref(properties);
    if (error != nullptr) {
        g_error_free(error);
        return SecretOutcome::Failed;
    }
    // No error and yet no path means that the prompt was dismissed. A collection made here gets
    // the default alias, so the next call finds it by the read above.
    return IsNone(*path) ? SecretOutcome::Declined : SecretOutcome::Done;
}

// Unlocks the collection (a prompt when it is locked); Declined when nothing was unlocked.
SecretOutcome Unlock(SecretService *service, const gchar *path, SecretCall *call) {
    const gchar *paths[] = {path, nullptr};
    gchar **unlocked = nullptr;
    GError *error = nullptr;
    const gint count = secret_service_unlock_dbus_paths_sync(service, paths, CancellableOf(call),
                                                             &unlocked, &error);
    // Only the count is needed; g_strfreev accepts the null left by a failure.
    g_strfreev(unlocked);
    if (error != nullptr) {
        g_error_free(error);
        return SecretOutcome::Failed;
    }
    return count > 0 ? SecretOutcome::Done : SecretOutcome::Declined;
}

} // namespace

SecretCall::SecretCall() : cancellable_(g_cancellable_new()) {}

SecretCall::~SecretCall() {
    g_object_unref(static_cast<GCancellable *>(cancellable_));
}

// A GCancellable stays cancelled until it is reset, so operations begun later with this object
// fail as well. A cancelled operation reports Failed, or Unavailable when it was still opening the
// service.
void SecretCall::cancel() {
    g_cancellable_cancel(static_cast<GCancellable *>(cancellable_));
}

SecretOutcome LoadSecrets(std::vector<StoredSecret> &found, SecretCall *call) {
    SecretService *service = OpenService(call);
    if (service == nullptr)
        return SecretOutcome::Unavailable;
    // Opened only to tell Unavailable from Failed; the search below takes no service argument and
    // finds it by itself.
    g_object_unref(service);
    GError *error = nullptr;
    GList *items = secret_password_search_sync(
        PasswordSchema(),
        static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK |
                                       SECRET_SEARCH_LOAD_SECRETS),
        CancellableOf(call), &error, "purpose", kPurpose, nullptr);
    if (error != nullptr) {
        g_error_free(error);
        return SecretOutcome::Failed;
    }
    // No match gives a null list, so an empty store ends in Done with nothing added. Entries are
    // appended to found, which is not cleared first.
    for (GList *at = items; at != nullptr; at = at->next) {
        auto *item = static_cast<SecretRetrievable *>(at->data);
        GHashTable *attributes = secret_retrievable_get_attributes(item);
        // Points into the attribute table, which is therefore released only after the entry has
        // been added.
        const auto *module = static_cast<const char *>(g_hash_table_lookup(attributes, "module"));
        SecretValue *value =
            module != nullptr
                ? secret_retrievable_retrieve_secret_sync(item, CancellableOf(call), nullptr)
                : nullptr;
        // An item without a module attribute, or whose secret cannot be fetched, is skipped and
        // the outcome stays Done.
        if (value != nullptr) {
            // libsecret gives null text for a secret that is not plain text; such an entry is kept
            // with an empty string.
            found.push_back(
                {module, secret_value_get_text(value) ? secret_value_get_text(value) : ""});
            secret_value_unref(value);
        }
        g_hash_table_unref(attributes);
    }
    g_list_free_full(items, g_object_unref);
    return SecretOutcome::Done;
}

SecretOutcome LookupSecret(const std::string &module, std::string &secret, SecretCall *call) {
    SecretService *service = OpenService(call);
    if (service == nullptr)
        return SecretOutcome::Unavailable;
    g_object_unref(service);
    GError *error = nullptr;
    gchar *text =
        secret_password_lookup_sync(PasswordSchema(), CancellableOf(call), &error, "purpose",
                                    kPurpose, "module", module.c_str(), nullptr);
    if (error != nullptr) {
        g_error_free(error);
        return SecretOutcome::Failed;
    }
    // Null without an error means no match. The caller's secret is written only on Done and keeps
    // its old content otherwise.
    if (text == nullptr)
        return SecretOutcome::NotFound;
    secret = text;
    // Wipes the library's copy before freeing it, which g_free would not do.
    secret_password_free(text);
    return SecretOutcome::Done;
}

// Runs in a fixed order: find or create the default collection, unlock it, then store. The first
// step that is not Done ends the work and its outcome is returned, so a dismissed prompt reaches
// the caller as Declined.
SecretOutcome StoreSecret(const std::string &module, const std::string &secret, SecretCall *call) {
    SecretService *service = OpenService(call);
    if (service == nullptr)
        return SecretOutcome::Unavailable;
    gchar *collection = nullptr;
    SecretOutcome outcome = DefaultCollection(service, call, &collection);
    if (outcome == SecretOutcome::Done)
        outcome = Unlock(service, collection, call);
    if (outcome == SecretOutcome::Done) {
        const std::string label = "PrintBench module password (" + module + ")";
        GError *error = nullptr;
        // An item with the same purpose and module is replaced, so each module keeps one password
        // in the collection.
        const gboolean stored = secret_password_store_sync(
            PasswordSchema(), collection, label.c_str(), secret.c_str(), CancellableOf(call),
            &error, "purpose", kPurpose, "module", module.c_str(), nullptr);
        g_clear_error(&error);
        outcome = stored ? SecretOutcome::Done : SecretOutcome::Failed;
    }
    // Reached on every path once the service is open; g_free accepts the null left when no path
    // was found.
    g_free(collection);
    g_object_unref(service);
    return outcome;
}

SecretOutcome ClearSecret(const std::string &module, SecretCall *call) {
    SecretService *service = OpenService(call);
    if (service == nullptr)
        return SecretOutcome::Unavailable;
    g_object_unref(service);
    GError *error = nullptr;
    secret_password_clear_sync(PasswordSchema(), CancellableOf(call), &error, "purpose", kPurpose,
                               "module", module.c_str(), nullptr);
    // The error decides, not the return value, which is also false when nothing matched: clearing
    // a password that was never stored is Done.
    const bool failed = error != nullptr;
    g_clear_error(&error);
    return failed ? SecretOutcome::Failed : SecretOutcome::Done;
}

} // namespace pb
