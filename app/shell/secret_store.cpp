// Kept apart from Qt: GLib's headers use a name that Qt defines as a macro.
#include "secret_store.h"

#include <libsecret/secret.h>

namespace pb {

namespace {

constexpr const char *kPurpose = "open-device";

const SecretSchema *PasswordSchema() {
    // Static, because the pointer is handed out to each call. The entry with a null name ends the
    // attribute list.
    static const SecretSchema schema = {
        "org.printbench.ModulePassword",
        SECRET_SCHEMA_NONE,
        {{"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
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

// The error text is dropped here, so callers learn of a failure only from a null or false result.
void Drop(GError *error) {
    if (error != nullptr)
        g_error_free(error);
}

} // namespace

std::optional<std::string> LookupSecret() {
    GError *error = nullptr;
    // The attribute pairs end with a null. Lookup, store and clear must pass the same purpose, or
    // they would address different entries.
    gchar *secret = secret_password_lookup_sync(PasswordSchema(), nullptr, &error, "purpose",
                                                kPurpose, nullptr);
    Drop(error);
    if (secret == nullptr)
        return std::nullopt;
    // Copied first, because libsecret's buffer is gone after secret_password_free, which also
    // wipes it.
    std::string text(secret);
    secret_password_free(secret);
    return text;
}

bool StoreSecret(const std::string &secret) {
    GError *error = nullptr;
    const gboolean stored = secret_password_store_sync(
        PasswordSchema(), SECRET_COLLECTION_DEFAULT, "PrintBench module password", secret.c_str(),
        nullptr, &error, "purpose", kPurpose, nullptr);
    Drop(error);
    return stored != FALSE;
}

void ClearSecret() {
    GError *error = nullptr;
    secret_password_clear_sync(PasswordSchema(), nullptr, &error, "purpose", kPurpose, nullptr);
    Drop(error);
}

} // namespace pb
