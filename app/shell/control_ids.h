// The ids of the main dialog's controls (the layout is resources/control_map.cpp).
#pragma once

#include <array>

namespace pb::ctl {

// Buttons of the dialog itself.
constexpr int kOpenDevice = 1;
constexpr int kExit = 2;
constexpr int kCloseDevice = 1057;
constexpr int kCancel = 2001;

// Group boxes.
constexpr int kHardwareGroup = 1001;
constexpr int kOpenDeviceGroup = 1002;
constexpr int kInformationGroup = 1003;
constexpr int kImageGroup = 1004;
constexpr int kFingerGroup = 1005;
constexpr int kAssistantGroup = 1006;
constexpr int kDeviceManageGroup = 1063;

// Pictures and texts.
constexpr int kImageBox = 1000;
constexpr int kHardwareInfo = 1008;
constexpr int kConnection = 1009;
constexpr int kInfo = 1010;
constexpr int kFingerInfoLabel = 1050;
constexpr int kFingerManageLabel = 1051;
constexpr int kBaudLabel = 1064;
constexpr int kPacketSizeLabel = 1065;
constexpr int kSecurityLevelLabel = 1066;
constexpr int kSensorTypeLabel = 1075;

// Boxes, edits and check boxes.
constexpr int kOpenedDevices = 1036;
constexpr int kShowImage = 1037;
constexpr int kTemplateList = 1038;
constexpr int kDeviceType = 1040;
constexpr int kComPort = 1041;
constexpr int kDeviceId = 1042;
constexpr int kPassword = 1043;
constexpr int kAddress = 1044;
constexpr int kBaud = 1052;
constexpr int kLanguage = 1056;
constexpr int kReplaceTemplate = 1059;
constexpr int kBaudSetting = 1067;
constexpr int kPacketSize = 1068;
constexpr int kSecurityLevel = 1069;
constexpr int kSensorType = 1076;

// Operation buttons.
constexpr int kCapture = 2002;
constexpr int kConCapture = 2003;
constexpr int kSaveImage = 2004;
constexpr int kLoadImage = 2005;
constexpr int kEnroll = 2006;
constexpr int kConEnroll = 2007;
constexpr int kMatch = 2008;
constexpr int kSearch = 2009;
constexpr int kConSearch = 2010;
constexpr int kQuickSearch = 2011;
constexpr int kDeleteOne = 2012;
constexpr int kEmpty = 2013;
constexpr int kReadNotepad = 2014;
constexpr int kWriteNotepad = 2015;
constexpr int kRandom = 2016;
constexpr int kCaptureImageDb = 2017;
constexpr int kTemplateCount = 2018;
constexpr int kDownFingerDb = 2024;
constexpr int kUpFingerDb = 2025;
constexpr int kUpOneFinger = 2026;
constexpr int kDownImage = 2027;
constexpr int kImageChange = 2028;

// The buttons that start an operation on a module: disabled while one runs.
inline constexpr std::array kOperationButtons = {
    kCapture,     kConCapture,   kSaveImage, kLoadImage,      kEnroll,        kConEnroll,
    kMatch,       kSearch,       kConSearch, kQuickSearch,    kDeleteOne,     kEmpty,
    kReadNotepad, kWriteNotepad, kRandom,    kCaptureImageDb, kTemplateCount, kDownFingerDb,
    kUpFingerDb,  kUpOneFinger,  kDownImage, kImageChange};

} // namespace pb::ctl
