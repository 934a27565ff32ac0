// Test fixtures: a library handle open on a scripted serial or virtual-USB peer.
#pragma once

#include "peers/pty_peer.h"
#include "peers/socket_peer.h"

#include <VantorAPIEx.h>

#include <gtest/gtest.h>

#include <memory>

constexpr unsigned int kAnyAddress = 0xFFFFFFFF;
constexpr int kTestCom = 3;

class SerialModule : public ::testing::Test {
  protected:
    void SetUp() override {
        // The peer comes first because its constructor puts the slave's path in VANTOR_COM3; the
        // open of kTestCom relies on that variable.
        peer = std::make_unique<peers::PtyPeer>(kTestCom);
        ASSERT_EQ(PSOpenDeviceEx(&handle, PS_DEVICE_SERIAL, kTestCom, 6, packetSizeCode, 0), 0);
    }
    void TearDown() override {
        // The handle closes while the peer still runs, so the line does not vanish under an open
        // device. TearDown also runs after a failed assertion in SetUp, when handle may still be
        // null.
        if (handle)
            PSCloseDeviceEx(handle);
        peer.reset();
    }
    // Answers every command frame with the same bytes; data packets get no answer.
    void answerAll(peers::Bytes reply) {
        peer->setHandler(
            [reply](const peers::ParsedFrame &f) { return f.id == 0x01 ? reply : peers::Bytes{}; });
    }
    std::vector<peers::ParsedFrame> frames() { return peer->received(); }

    // SetUp reads this, so a derived fixture has to change it in its constructor.
    int packetSizeCode = 2;
    std::unique_ptr<peers::PtyPeer> peer;
    DeviceHandle handle = nullptr;
};

class UsbModule : public ::testing::Test {
  protected:
    void SetUp() override {
        peer = std::make_unique<peers::SocketPeer>(udisk);
        ASSERT_EQ(PSOpenDeviceEx(&handle, udisk ? PS_DEVICE_UDISK : PS_DEVICE_USB, 1, 6, 2, 0), 0);
    }
    void TearDown() override {
        if (handle)
            PSCloseDeviceEx(handle);
        peer.reset();
    }
    // Every bulk write is answered by the same read blocks.
    void answerAll(std::vector<peers::Bytes> blocks) {
        // Blocks pile up in the peer: two writes with no read between them leave both sets queued.
        peer->setHandler([blocks](const peers::Bytes &) { return blocks; });
    }
    std::vector<peers::Bytes> controlBlocks() {
        std::vector<peers::Bytes> all;
        for (const auto &e : peer->events())
            if (e.type == 'C')
                all.push_back(e.payload);
        return all;
    }
    std::vector<size_t> readLengths() {
        std::vector<size_t> all;
        // The length is little-endian, so 00 02 00 00 gives 512. The fourth byte is left out,
        // which holds for lengths below 16 MiB.
        for (const auto &e : peer->events())
            if (e.type == 'R')
                all.push_back(e.payload[0] | e.payload[1] << 8 | e.payload[2] << 16);
        return all;
    }

    // Picks both the peer's environment variable and the device type, so it must be set before
    // SetUp.
    bool udisk = false;
    std::unique_ptr<peers::SocketPeer> peer;
    DeviceHandle handle = nullptr;
};
