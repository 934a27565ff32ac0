#include "texts.h"

#include <vector>

namespace pb {

const char *const kTitleChinese = "奥凡电子指纹模块测试程序 v2.70";
const char *const kTitleEnglish = "Orvane Electrons Fingerprint Module Demo v2.70";
const char *const kDefaultHardwareInfo = "Orvane Electronics Fingerprint";
const char *const kProgramName = "PrintBench";
const char *const kCannotRememberChinese = "此桌面无法保存密码（没有可用的密钥服务）。";
const char *const kCannotRememberEnglish =
    "The password cannot be remembered on this desktop (no secret service is available).";
const char *const kRememberDeclinedChinese = "密码未保存：密钥环的提示被拒绝。";
const char *const kRememberDeclinedEnglish =
    "The password was not remembered: the keyring's prompt was declined.";
const char *const kRememberFailedChinese = "密码未保存：密钥服务未能保存它。";
const char *const kRememberFailedEnglish =
    "The password was not remembered: the secret service did not keep it.";
const char *const kOpenFailText =
    "Open device Fail. ×\r\nPlease check the DevType, Address and Password!";
const char *const kPasswordRefusedChinese =
    "打开设备失败。×\r\n模块有应答，但拒绝了密码，请检查密码!";
const char *const kPasswordRefusedEnglish =
    "Open device Fail. ×\r\nThe module answered, but refused the password. Please check the "
    "Password!";
const char *const kAlreadyOpenChinese = "（已打开）";
const char *const kAlreadyOpenEnglish = "(open)";

namespace {

// Window title first, then each control in the order the captions are written.
constexpr Caption kCaptions[] = {
    {0, "奥凡电子指纹模块测试程序 v2.70", "Orvane Electrons Fingerprint Module Demo v2.70"},
    {1001, "硬件信息", "Hardware information"},
    {1002, "打开设备", "Open device"},
    {1003, "信息显示", "Information"},
    {1004, "图像管理", "Image Manage"},
    {1005, "指纹处理", "Finger Manage"},
    {1006, "辅助功能区", "Assistant function"},
    {1063, "设备配置", "Device Manage"},
    {1050, "指纹库: ", "Finger Info: "},
    {1051, "指纹处理: ", "Finger manage: "},
    {1064, "波特率设置", "Baudrate"},
    {1065, "数据包大小", "Package Size"},
    {1066, "安全等级", "Secure Level"},
    {1075, "传感器类型", "SensorType"},
    {1037, "显示图像", "Show Image"},
    {1059, "保持覆盖", "ReplaceMB"},
    {1057, "关闭设备", "Close Device"},
    {1, "打开设备", "Open Device"},
    {2, "退出程序", "Exit demo"},
    {2001, "取消操作", "Cancel operate"},
    {2002, "获取图像", "Capture"},
    {2003, "连续获取图像", "Con Capture"},
    {2004, "保存图像", "Save Image"},
    {2005, "下载图像", "Load Image"},
    {2006, "录入指纹", "Enroll"},
    {2007, "连续录入", "Con Enroll"},
    {2008, "单一比对", "Match"},
    {2009, "搜索", "Search"},
    {2010, "连续搜索", "Con Search"},
    {2011, "连续高速搜索", "Quick Search"},
    {2012, "单一删除", "Delete One"},
    {2013, "清空指纹库", "Empty"},
    {2014, "读记事本", "Read Notepad"},
    {2015, "写记事本", "WriteNotepad"},
    {2016, "获取随机数", "Random"},
    {2017, "采集指纹库", "CaptureImgDB"},
    {2018, "读有效模板数", "TemplateNum"},
    {2024, "下载指纹库", "DownFingerDB"},
    {2025, "上传指纹库", "UpFingerDB"},
    {2026, "上传指定模版", "UpOneFinger"},
    {2027, "@ 下载图像", "@ DownImage"},
    {2028, "@ 图像转换", "@ ImageChange"},
    {1010, "Info", "Info"},
};

// Tooltip texts are Chinese in both languages.
constexpr Tooltip kTooltips[] = {
    {1, "打开设备"},
    {2002, "获取一枚指纹图像"},
    {2003, "连续获取指纹图像"},
    {2004, "保存当前的指纹图像到PC"},
    {2005, "从PC选择一枚指纹图像，下载到下位机"},
    {2006, "录入一枚指纹模版到flash指纹库"},
    {2007, "连续录入指纹模版到flash指纹库"},
    {1037, "是否显示指纹图像"},
    {1059, "在录入时，是否自动覆盖原有的序号而不提示"},
    {2008, "选中指纹库的一个序号，进行单一比对"},
    {2009, "获取一枚指纹，然后在flash指纹库中搜索"},
    {2010, "进行连续搜索操作，按‘取消操作’结束"},
    {2011, "进行连续高速搜索操作，应用高速搜索算法"},
    {2012, "从flash指纹库中删除选中的指纹模版号"},
    {2013, "删除flash数据库中的所有指纹模版"},
    {2014, "打开读记事本窗口"},
    {2015, "打开写记事本窗口"},
    {2016, "获取一组随机数"},
    {2017, "打开采集指纹库窗口"},
    {2018, "读取flash数据库的指纹模版数"},
    {2024, "从PC下载指纹模版到flash数据库。\r\n注：.mb为模版库文件 .dat为单枚指纹特征"},
    {2025, "从flash数据库上传指纹模版库到PC"},
    {2026, "从flash数据库上传指定序号的指纹模版到PC"},
    {2027, "@ "
           "下载图像（256*288）\r\n流程：从PC获取指纹图像->下载图像到设备->生成特征->"
           "存储特征到flash指纹模版库"},
    {2028, "@ 图像转换\r\nURU图像转换为FPC的图像格式,225X313-->256X288"},
    {1076, "传感器类型:\r\n  0、Normal Secsor (通用类型 BufID：1，2 512) 2次手指\r\n  1、AES1711 "
           "(按4次手指 "
           "BufID：1，2，3，4 1024)\r\n  2、TYPE1 (GC0307 0x29命令)\r\n  3、TYPE2 (AES1711 "
           "3次：需3~6次手指 1024)"},
};

// Both ends are included: ("COM", 1, 16) gives the 16 items COM1 to COM16. A first above last
// gives an empty list.
QStringList Numbered(const char *prefix, int first, int last) {
    QStringList items;
    for (int i = first; i <= last; ++i)
        items << QString("%1%2").arg(QString::fromUtf8(prefix)).arg(i);
    return items;
}

// The shortcuts PrintBench adds for its tool windows, after the fixed list of Ctrl+Alt+H.
constexpr ToolShortcut kToolShortcuts[] = {
    {"Ctrl + O", "连接模块…", "Connect…"},
    {"Ctrl + I", "显示整幅图像…", "Whole image…"},
    {"Ctrl + K", "命令控制台…", "Command console…"},
    {"Ctrl + E", "评估样本文件夹...", "Evaluate sample folder..."},
    {"Alt + T", "工具菜单（以上各项、关于）", "Tools menu (the entries above, About)"},
    {"Ctrl + +, Ctrl + -, Ctrl + 0", "图像窗口：放大、缩小、原始大小",
     "Image window: zoom in, zoom out, real size"},
    {"Ctrl + F, Ctrl + S", "图像窗口：适合窗口、导出视图",
     "Image window: fit to window, export the view"},
    {"Ctrl + Enter, Esc", "命令控制台：发送、停止", "Command console: send, stop"},
};

} // namespace

std::span<const Caption> CaptionTable() {
    return kCaptions;
}
std::span<const Tooltip> TooltipTable() {
    return kTooltips;
}
std::span<const ToolShortcut> ToolShortcutTable() {
    return kToolShortcuts;
}

QString ToolShortcutHelp(bool chinese) {
    QString lines;
    for (const ToolShortcut &s : kToolShortcuts)
        lines += QString::fromUtf8("\r\n%1 : %2")
                     .arg(s.keys, QString::fromUtf8(chinese ? s.chinese : s.english));
    return lines;
}

// The lists are built once, on the first call, and the returned reference stays valid until the
// program ends.
const std::vector<ItemList> &ItemLists() {
    static const QStringList bauds{"9600", "19200", "38400", "57600", "115200"};
    // Item order carries meaning. In 1068 the index is the packet-size code: index 2 is 128 bytes,
    // which is 32 << 2. In 1069 index 0 reads "1", while in 1042 index and number agree. A baud
    // index is not a multiple of 9600: "115200" has index 4 but is 12 times 9600.
    static const std::vector<ItemList> lists{
        {1040, {"USB", "COM", "UDisk"}},
        {1041, Numbered("COM", 1, 16)},
        {1052, bauds},
        {1056, {QString::fromUtf8("中文"), "English"}},
        {1067, bauds},
        {1068, {"32 Bytes", "64 Bytes", "128 Bytes", "256 Bytes"}},
        {1069, Numbered("", 1, 5)},
        {1042, Numbered("", 0, 5)},
        {1076, {"Normal Sensor", "AES1711", "TYPE1", "TYPE2"}},
    };
    return lists;
}

} // namespace pb
