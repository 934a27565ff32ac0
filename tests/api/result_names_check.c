/* The names of the public header, checked from a plain C (or C++) program: every result-code
 * name has the code whose text PSErr2Str gives, and the version macros agree with each other and
 * with the version the build was made as. Run with "en" or "zh" and the matching locale. */
#include <VantorAPIEx.h>

#include <stdio.h>
#include <string.h>

/* The second macro is there for its extra expansion step: # takes its argument unexpanded, so
   STRINGIFY(PS_VERSION_MAJOR) would give the macro's name, while TEXT_OF first replaces the name
   by its value and then gives that value as text. */
#define STRINGIFY(x) #x
#define TEXT_OF(x) STRINGIFY(x)

/* The name repeats the header's macro as text and is used in the failure message alone; both
   languages sit in one row so that one table serves either run. */
struct NamedCode {
    int code;
    const char *name;
    const char *english;
    const char *chinese;
};

/* The texts are matched byte for byte, so trailing spaces, as in the one for PS_TOO_FEW_FEATURES,
   and full-width commas belong to the expected value. PS_ERR_RECEIVE and PS_PACKET_ERROR share
   their English text, so a mix-up of those two shows only in the Chinese run. A name dropped from
   the header stops the compile here. */
static const struct NamedCode kNamed[] = {
    {PS_OK, "PS_OK", "Execute success", "执行成功"},
    {PS_ERR_SEND, "PS_ERR_SEND", "Send package error", "发送数据包失败"},
    {PS_ERR_RECEIVE, "PS_ERR_RECEIVE", "Receive package error", "接收数据包失败"},
    {PS_ERR_PACKET, "PS_ERR_PACKET", "check sum value error", "校验和错"},
    {PS_ERR_ARGUMENT, "PS_ERR_ARGUMENT", "Buffer ID outside or Invalid flash templet ID",
     "缓冲区号超出范围或flash模板号无效"},
    {PS_ERR_SECURITY_LEVEL, "PS_ERR_SECURITY_LEVEL", "Invalid security level", "安全等级无效"},
    {PS_ERR_CREATE_FILE, "PS_ERR_CREATE_FILE", "Create specified file error", "生成指定文件失败"},
    {PS_ERR_OPEN_FILE, "PS_ERR_OPEN_FILE", "Specified file is not exisit", "指定文件不存在"},
    {PS_ERR_FILE_SIZE, "PS_ERR_FILE_SIZE", "Invalid file size", "文件大小不合法"},
    {PS_ERR_MEMORY, "PS_ERR_MEMORY", "Allocate memory error", "内存分配失败"},
    {PS_ERR_CANCELED, "PS_ERR_CANCELED", "Transfer canceled", "传输已取消"},
    {PS_PACKET_ERROR, "PS_PACKET_ERROR", "Receive package error", "数据包接收错误"},
    {PS_NO_FINGER, "PS_NO_FINGER", "There is no finger on the sensor", "传感器上没有手指"},
    {PS_IMAGE_FAILED, "PS_IMAGE_FAILED", "Enroll finger print image error", "录入指纹图象失败"},
    {PS_IMAGE_TOO_LIGHT, "PS_IMAGE_TOO_LIGHT", "Too thin fingerprint", "指纹太淡"},
    {PS_IMAGE_TOO_BLURRED, "PS_IMAGE_TOO_BLURRED", "Too faint fingerprint", "指纹太糊"},
    {PS_IMAGE_TOO_DISORDERED, "PS_IMAGE_TOO_DISORDERED", "Too disorderly fingerprint", "指纹太乱"},
    {PS_TOO_FEW_FEATURES, "PS_TOO_FEW_FEATURES", "Too little fingerprint character point ",
     "指纹特征点太少"},
    {PS_NO_MATCH, "PS_NO_MATCH", "No matching fingerprint", "指纹不匹配"},
    {PS_NOT_FOUND, "PS_NOT_FOUND", "No fingerprint searched", "没搜索到指纹"},
    {PS_MERGE_FAILED, "PS_MERGE_FAILED", "Combine character error", "特征合并失败"},
    {PS_PAGE_OUT_OF_RANGE, "PS_PAGE_OUT_OF_RANGE", "Address number is out of fingerprint range",
     "地址号超出指纹库范围"},
    {PS_READ_TEMPLATE_FAILED, "PS_READ_TEMPLATE_FAILED",
     "Read templet from fingerprint library error", "从指纹库读模板出错"},
    {PS_UPLOAD_CHAR_FAILED, "PS_UPLOAD_CHAR_FAILED", "Upload character failed", "上传特征失败"},
    {PS_CANNOT_RECEIVE_DATA, "PS_CANNOT_RECEIVE_DATA", "Module can't receive succedent package",
     "模块不能接收后续数据包"},
    {PS_UPLOAD_IMAGE_FAILED, "PS_UPLOAD_IMAGE_FAILED", "Upload image failed", "上传图象失败"},
    {PS_DELETE_FAILED, "PS_DELETE_FAILED", "Delete templet failed ", "删除模板失败"},
    {PS_EMPTY_FAILED, "PS_EMPTY_FAILED", "Clear fingerprint failed", "清空指纹库失败"},
    {PS_SLEEP_FAILED, "PS_SLEEP_FAILED", "Can't go into dormancy", "不能进入休眠"},
    {PS_WRONG_PASSWORD, "PS_WRONG_PASSWORD", "Password error", "口令不正确"},
    {PS_RESET_FAILED, "PS_RESET_FAILED", "Reset system error", "系统复位失败"},
    {PS_INVALID_IMAGE, "PS_INVALID_IMAGE", "Invalid fingerprint image", "无效指纹图象"},
    {PS_UPDATE_FAILED, "PS_UPDATE_FAILED", "Update online failed", "在线升级失败"},
    {PS_FINGER_NOT_MOVED, "PS_FINGER_NOT_MOVED", "Must move finger!", "残留或未移动"},
    {PS_FLASH_ERROR, "PS_FLASH_ERROR", "Indicate that read or write Flash error",
     "表示读写FLASH出错"},
    {PS_UNDEFINED_ERROR, "PS_UNDEFINED_ERROR", "Undefined error", "未定义错误"},
    {PS_INVALID_REGISTER, "PS_INVALID_REGISTER", "Invalid register number", "无效寄存器号"},
    {PS_REGISTER_VALUE_ERROR, "PS_REGISTER_VALUE_ERROR", "Number of set register content error",
     "寄存器设定内容错误号"},
    {PS_NOTEPAD_PAGE_ERROR, "PS_NOTEPAD_PAGE_ERROR", "Specify notepad page error ",
     "记事本页码指定错误"},
    {PS_PORT_FAILED, "PS_PORT_FAILED", "Operate port error", "端口操作失败"},
    {PS_ENROLL_FAILED, "PS_ENROLL_FAILED", "Enroll automatically error", "自动注册（enroll）失败"},
    {PS_LIBRARY_FULL, "PS_LIBRARY_FULL", "Fingerprint library is full", "指纹库满"},
    {PS_BURN_DATA_ACK, "PS_BURN_DATA_ACK",
     "Have packet instruction later，make a response by 0xf0 after receive correctlly",
     "有后续数据包的指令，正确接收后用0xf0应答"},
    {PS_BURN_COMMAND_ACK, "PS_BURN_COMMAND_ACK",
     "Have packet instruction later,make a response by 0xf1 ",
     "有后续数据包的指令，命令包用0xf1应答"},
    {PS_BURN_CHECKSUM_ERROR, "PS_BURN_CHECKSUM_ERROR",
     "Check sum value error when burning internal flash", "表示烧写内部FLASH时，校验和错误"},
    {PS_BURN_PACKET_ID_ERROR, "PS_BURN_PACKET_ID_ERROR",
     "Packet identifier error when burning internal flash", "表示烧写内部FLASH时，包标识错误"},
    {PS_BURN_PACKET_SIZE_ERROR, "PS_BURN_PACKET_SIZE_ERROR",
     "Packet size error when burning internal flash", "表示烧写内部FLASH时，包长度错误"},
    {PS_BURN_CODE_TOO_LONG, "PS_BURN_CODE_TOO_LONG",
     "Too long code size when burning internal flash", "表示烧写内部FLASH时，代码长度太长"},
    {PS_BURN_FLASH_FAILED, "PS_BURN_FLASH_FAILED", "Burn flash failed when burning internal flash",
     "表示烧写内部FLASH时，烧写FLASH失败"},
};

/* Goes on to the next check even after one fails and returns how many failed, which main takes as
   the start of its own count. */
static int CheckVersion(void) {
    int failures = 0;
    /* Adjacent string literals join at compile time: major 2 and minor 70 become "2" "." "70",
       that is "2.70". Both macros have to be bare numbers for this, since parentheses or a suffix
       would end up in the text. */
    if (strcmp(PS_VERSION, TEXT_OF(PS_VERSION_MAJOR) "." TEXT_OF(PS_VERSION_MINOR)) != 0) {
        fprintf(stderr, "PS_VERSION \"%s\" is not PS_VERSION_MAJOR.PS_VERSION_MINOR\n", PS_VERSION);
        ++failures;
    }
    /* EXPECTED_VERSION has to be a string literal known at compile time; it catches a header whose
       macros agree with each other but belong to another release than the one being built. */
    if (strcmp(PS_VERSION, EXPECTED_VERSION) != 0) {
        fprintf(stderr, "PS_VERSION \"%s\", the build says \"%s\"\n", PS_VERSION, EXPECTED_VERSION);
        ++failures;
    }
#if PS_VERSION_NUMBER < PS_MAKE_VERSION(2, 70) || PS_VERSION_NUMBER >= PS_MAKE_VERSION(3, 0)
    /* The preprocessor picks this branch, so the message and the count are compiled in only when
       the number is out of range. PS_MAKE_VERSION must therefore stay usable in #if, without casts
       or function calls. The upper bound is exclusive: 2.70 passes, 3.0 fails. */
    fprintf(stderr, "PS_VERSION_NUMBER %d is outside major version 2 from 2.70 on\n",
            PS_VERSION_NUMBER);
    ++failures;
#endif
    return failures;
}

/* The argument selects just the column of expected texts; the locale variables are left as they
   are, so a "zh" run under an English locale reports mismatches. */
int main(int argc, char **argv) {
    const int chinese = argc > 1 && strcmp(argv[1], "zh") == 0;
    const size_t count = sizeof kNamed / sizeof kNamed[0];
    size_t i;
    int failures = CheckVersion();
    for (i = 0; i < count; ++i) {
        const char *wanted = chinese ? kNamed[i].chinese : kNamed[i].english;
        /* PSErr2Str reuses one buffer, so the text is compared and printed before the next pass
           calls it again. */
        const char *text = PSErr2Str(kNamed[i].code);
        if (strcmp(text, wanted) != 0) {
            fprintf(stderr, "%s = %d: text \"%s\", wanted \"%s\"\n", kNamed[i].name, kNamed[i].code,
                    text, wanted);
            ++failures;
        }
    }
    printf("%lu names, %d failures\n", (unsigned long)count, failures);
    /* The count itself is not returned: POSIX keeps only the low 8 bits of an exit status, so 256
       failures would read as success. */
    return failures == 0 ? 0 : 1;
}
