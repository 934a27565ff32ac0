// "@ ImageChange": asks for a 225 x 313 BMP, converts it and asks where to save the result.
#include "../shell/bmp_file_choice.h"
#include "image_conversion.h"
#include "tool_entry_points.h"

#include "../session/bench_display.h"
#include "../session/bench_session.h"
#include "../session/operation_context.h"
#include "../shell/program_state.h"
#include "../shell/questions.h"

#include <QDir>
#include <QFileInfo>

namespace pb {

namespace {

QString Utf8(const char *text) {
    return QString::fromUtf8(text);
}

// The program's standard message box; the conversion's texts are Chinese in both languages.
void Tell(Questions &questions, const QString &text) {
    questions.message(text, "PrintBench", MessageIcon::Exclamation);
}

} // namespace

void ConvertUruImage(OperationContext &context) {
    Questions &questions = context.questions;
    const QString source = questions.openFile({}, BmpFileFilter());
    if (source.isEmpty())
        return;
    UruSource image;
    const UruReadResult read = ReadUruImage(source, &image);
    if (read == UruReadResult::CannotOpen) {
        Tell(questions, Utf8("Err：加载图像错误! .1"));
        return;
    }
    if (read == UruReadResult::WrongSize) {
        Tell(questions, Utf8("Err：图像尺寸错误(不是225*313) .1\r\n\r\n此图像尺寸为:%1 * %2")
                            .arg(image.width)
                            .arg(image.height));
        return;
    }
    if (read != UruReadResult::Ok) {
        Tell(questions, Utf8("Err：加载图像数据错误! .1"));
        return;
    }
    const std::vector<unsigned char> converted = ConvertUruToModuleImage(image.pixels.data());
    const QString suggested = QFileInfo(source).dir().filePath(ConvertedFileName(source));
    const QString target = questions.saveFile({}, BmpFileFilter(), suggested);
    if (target.isEmpty())
        return;
    if (!WriteWholeFile(WithBmpExtension(target), EncodeGreyBmp(converted.data(), 256, 288))) {
        Tell(questions, Utf8("Err：保存图像错误! .1"));
        return;
    }
    // Success is a plain message: no warning icon.
    questions.message(Utf8("转换成功!"), "PrintBench", MessageIcon::None);
}

} // namespace pb
