// Result texts in both languages, chosen by the locale at every call.
#include <VantorAPIEx.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Makes LANG decide the language while the object lives: LC_ALL and LC_MESSAGES outrank it and are
// removed first. The destructor sets LANG to C instead of its former value, and the two removed
// variables stay unset.
class LocaleScope {
  public:
    explicit LocaleScope(const char *lang) {
        ::unsetenv("LC_ALL");
        ::unsetenv("LC_MESSAGES");
        ::setenv("LANG", lang, 1);
    }
    ~LocaleScope() { ::setenv("LANG", "C", 1); }
};

// Copies the text at once, because PSErr2Str reuses its buffer: comparing two raw results, as for
// codes 1 and -2 below, would compare the buffer with itself.
std::string Text(int code) {
    return PSErr2Str(code);
}

TEST(ResultTexts, BothLanguagesWordForWord) {
    struct Case {
        int code;
        const char *chinese;
        const char *english;
    };
    // Codes 33, 239, 247 and -11 lie just outside the known ranges and must fall back to the
    // unknown text. Code 32 has a Chinese text of its own but the fallback in English.
    const Case cases[] = {
        {0, "执行成功", "Execute success"},
        {-1, "发送数据包失败", "Send package error"},
        {-4, "缓冲区号超出范围或flash模板号无效", "Buffer ID outside or Invalid flash templet ID"},
        {-7, "指定文件不存在", "Specified file is not exisit"},
        {7, "指纹特征点太少", "Too little fingerprint character point "},
        {16, "删除模板失败", "Delete templet failed "},
        {28, "记事本页码指定错误", "Specify notepad page error "},
        {30, "自动注册（enroll）失败", "Enroll automatically error"},
        {32, "空操作", "Unknown error"},
        {240, "有后续数据包的指令，正确接收后用0xf0应答",
         "Have packet instruction later，make a response by 0xf0 after receive correctlly"},
        {241, "有后续数据包的指令，命令包用0xf1应答",
         "Have packet instruction later,make a response by 0xf1 "},
        {246, "表示烧写内部FLASH时，烧写FLASH失败",
         "Burn flash failed when burning internal flash"},
        {33, "未知错误", "Unknown error"},
        {239, "未知错误", "Unknown error"},
        {247, "未知错误", "Unknown error"},
        {-10, "传输已取消", "Transfer canceled"}, // PSCancel's own code
        {-11, "未知错误", "Unknown error"},
    };
    for (const Case &c : cases) {
        {
            // Switching the language twice for each code shows that the choice is not kept from an
            // earlier call.
            LocaleScope zh("zh_CN.UTF-8");
            EXPECT_EQ(Text(c.code), c.chinese) << c.code;
        }
        LocaleScope en("en_US.UTF-8");
        EXPECT_EQ(Text(c.code), c.english) << c.code;
    }
}

TEST(ResultTexts, ReceiveFailuresShareTheEnglishTextOnly) {
    {
        LocaleScope en("en_US.UTF-8");
        EXPECT_EQ(Text(1), Text(-2));
    }
    LocaleScope zh("zh_CN.UTF-8");
    EXPECT_NE(Text(1), Text(-2));
}

TEST(ResultTexts, LocaleVariablesInOrder) {
    ::setenv("LANG", "en_US.UTF-8", 1);
    ::setenv("LC_MESSAGES", "zh_CN.GB2312", 1);
    // LC_MESSAGES wins over LANG, and its GB2312 suffix leaves the text in this source's encoding.
    EXPECT_EQ(Text(0), "执行成功");
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    EXPECT_EQ(Text(0), "Execute success");
    ::setenv("LC_ALL", "zh_TW.UTF-8", 1); // only the PRC locale selects Chinese
    EXPECT_EQ(Text(0), "Execute success");
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    ::setenv("LANG", "C", 1);
}

TEST(ResultTexts, OneBufferOverwrittenByEachCall) {
    LocaleScope en("en_US.UTF-8");
    const char *first = PSErr2Str(2);
    const char *second = PSErr2Str(8);
    // Compares the addresses, not the texts; first now reads as the text of code 8.
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "No matching fingerprint");
}

} // namespace
