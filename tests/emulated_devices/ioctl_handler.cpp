/*
 * Routes umockdev's C signals for one emulated node to a C++ object: the constructor connects two
 * static callbacks with the object as their user data, and these call its virtual handle and
 * clientVanished. Two free functions read an ioctl's argument.
 */
#include "ioctl_handler.h"

#include <cstring>

namespace emulated {

IoctlHandler::IoctlHandler() : base_(umockdev_ioctl_base_new()) {
    g_signal_connect(base_, "handle-ioctl", G_CALLBACK(&IoctlHandler::OnIoctl), this);
    g_signal_connect(base_, "client-vanished", G_CALLBACK(&IoctlHandler::OnVanished), this);
}

IoctlHandler::~IoctlHandler() {
    // If another holder keeps the base alive past the unref, a signal still connected would call
    // into a destroyed object.
    g_signal_handlers_disconnect_by_data(base_, this);
    g_object_unref(base_);
}

gboolean IoctlHandler::OnIoctl(UMockdevIoctlBase *, UMockdevIoctlClient *client, gpointer self) {
    return static_cast<IoctlHandler *>(self)->handle(client) ? TRUE : FALSE;
}

void IoctlHandler::OnVanished(UMockdevIoctlBase *, UMockdevIoctlClient *client, gpointer self) {
    static_cast<IoctlHandler *>(self)->clientVanished(client);
}

UMockdevIoctlData *ResolveArgument(UMockdevIoctlClient *client, size_t length) {
    UMockdevIoctlData *argument = umockdev_ioctl_client_get_arg(client);
    GError *error = nullptr;
    UMockdevIoctlData *data = umockdev_ioctl_data_resolve(argument, 0, length, &error);
    if (error != nullptr)
        g_error_free(error);
    return data;
}

uint64_t ArgumentValue(UMockdevIoctlClient *client) {
    UMockdevIoctlData *argument = umockdev_ioctl_client_get_arg(client);
    uint64_t value = 0;
    // An argument shorter than 8 bytes gives 0 instead of a read past its end.
    if (argument != nullptr && argument->data_len >= static_cast<gint>(sizeof value))
        std::memcpy(&value, argument->data, sizeof value);
    return value;
}

} // namespace emulated
