// Texts of every result code, in Chinese and English, chosen by the system language at
// every call and copied into the library's one text buffer.
#include "messages/system_language.h"

#include <VantorAPIEx.h>

#include <cstring>
#include <string>

namespace vantor {
namespace {

// A row pairs one code with its texts. The chinese pointer must not be null, because FitsBuffer
// measures it and TextOf returns it without a check; only english may be null.
struct ResultText {
    int code;
    const char *chinese;
    const char *english; // nullptr: no English text, "Unknown error" is shown
};

constexpr ResultText kTexts[] = {
    {-10, "传输已取消", "Transfer canceled"},
    {-9, "内存分配失败", "Allocate memory error"},
    {-8, "文件大小不合法", "Invalid file size"},
    {-7, "指定文件不存在", "Specified file is not exisit"},
    {-6, "生成指定文件失败", "Create specified file error"},
    {-5, "安全等级无效", "Invalid security level"},
    {-4, "缓冲区号超出范围或flash模板号无效", "Buffer ID outside or Invalid flash templet ID"},
    {-3, "校验和错", "check sum value error"},
    {-2, "接收数据包失败", "Receive package error"},
    {-1, "发送数据包失败", "Send package error"},
    {0, "执行成功", "Execute success"},
    {1, "数据包接收错误", "Receive package error"},
    {2, "传感器上没有手指", "There is no finger on the sensor"},
    {3, "录入指纹图象失败", "Enroll finger print image error"},
    {4, "指纹太淡", "Too thin fingerprint"},
    {5, "指纹太糊", "Too faint fingerprint"},
    {6, "指纹太乱", "Too disorderly fingerprint"},
    {7, "指纹特征点太少", "Too little fingerprint character point "},
    {8, "指纹不匹配", "No matching fingerprint"},
    {9, "没搜索到指纹", "No fingerprint searched"},
    {10, "特征合并失败", "Combine character error"},
    {11, "地址号超出指纹库范围", "Address number is out of fingerprint range"},
    {12, "从指纹库读模板出错", "Read templet from fingerprint library error"},
    {13, "上传特征失败", "Upload character failed"},
    {14, "模块不能接收后续数据包", "Module can't receive succedent package"},
    {15, "上传图象失败", "Upload image failed"},
    {16, "删除模板失败", "Delete templet failed "},
    {17, "清空指纹库失败", "Clear fingerprint failed"},
    {18, "不能进入休眠", "Can't go into dormancy"},
    {19, "口令不正确", "Password error"},
    {20, "系统复位失败", "Reset system error"},
    {21, "无效指纹图象", "Invalid fingerprint image"},
    {22, "在线升级失败", "Update online failed"},
    {23, "残留或未移动", "Must move finger!"},
    {24, "表示读写FLASH出错", "Indicate that read or write Flash error"},
    {25, "未定义错误", "Undefined error"},
    {26, "无效寄存器号", "Invalid register number"},
    {27, "寄存器设定内容错误号", "Number of set register content error"},
    {28, "记事本页码指定错误", "Specify notepad page error "},
    {29, "端口操作失败", "Operate port error"},
    {30, "自动注册（enroll）失败", "Enroll automatically error"},
    {31, "指纹库满", "Fingerprint library is full"},
    {32, "空操作", nullptr},
    {240, "有后续数据包的指令，正确接收后用0xf0应答",
     "Have packet instruction later，make a response by 0xf0 after receive correctlly"},
    {241, "有后续数据包的指令，命令包用0xf1应答",
     "Have packet instruction later,make a response by 0xf1 "},
    {242, "表示烧写内部FLASH时，校验和错误", "Check sum value error when burning internal flash"},
    {243, "表示烧写内部FLASH时，包标识错误", "Packet identifier error when burning internal flash"},
    {244, "表示烧写内部FLASH时，包长度错误", "Packet size error when burning internal flash"},
    {245, "表示烧写内部FLASH时，代码长度太长", "Too long code size when burning internal flash"},
    {246, "表示烧写内部FLASH时，烧写FLASH失败", "Burn flash failed when burning internal flash"},
};

constexpr const char *kUnknownChinese = "未知错误";
constexpr const char *kUnknownEnglish = "Unknown error";

// Runs at compile time and measures bytes, not characters: a Chinese character takes three bytes
// in UTF-8. A text may have at most 331 bytes, which leaves one for the terminator.
constexpr bool FitsBuffer() {
    for (const ResultText &t : kTexts)
        if (std::char_traits<char>::length(t.chinese) >= 332 ||
            (t.english && std::char_traits<char>::length(t.english) >= 332))
            return false;
    return true;
}
// A new text that is too long stops the build here instead of being cut off at run time, possibly
// in the middle of a character.
static_assert(FitsBuffer(), "every result text fits the text buffer");

// Shared by all callers of PSErr2Str, so each call overwrites the text returned by the one before.
// The size must agree with the limit in FitsBuffer.
char textBuffer[332];

// Returns a pointer to a constant text, never null. Code 32 in English gives "Unknown error"
// although its row exists, while code 33 falls through the loop and gets the unknown text in
// either language.
const char *TextOf(int code, bool chinese) {
    for (const ResultText &t : kTexts) {
        if (t.code != code)
            continue;
        if (chinese)
            return t.chinese;
        return t.english ? t.english : kUnknownEnglish;
    }
    return chinese ? kUnknownChinese : kUnknownEnglish;
}

} // namespace
} // namespace vantor

// The caller must not free the result, and must copy it if it is needed after the next call.
const char *PSErr2Str(int code) {
    const bool chinese = vantor::SystemLanguageId() == vantor::kLanguageChinese;
    const char *text = vantor::TextOf(code, chinese);
    // strncpy fills the rest of the buffer with zeros, so nothing of a longer previous text
    // remains.
    std::strncpy(vantor::textBuffer, text, sizeof vantor::textBuffer - 1);
    vantor::textBuffer[sizeof vantor::textBuffer - 1] = '\0';
    return vantor::textBuffer;
}
