#include "platform/kernel/DisplayText.h"

#include "platform/kernel/HostNames.h"

namespace kernel {

namespace {
constexpr char16_t kStandInBase = 0xF000;
constexpr char16_t kControlPictures = 0x2400;
constexpr char16_t kDeletePicture = 0x2421;
constexpr char16_t kReplacement = 0xFFFD;

bool isStandIn(char16_t c) {
    return c >= kStandInBase && c < kStandInBase + 0x80 && isReservedNameChar(c - kStandInBase);
}
bool isLoneSurrogate(const QString& text, qsizetype i) {
    const QChar c = text.at(i);
    if (c.isHighSurrogate())
        return i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate();
    if (c.isLowSurrogate())
        return i == 0 || !text.at(i - 1).isHighSurrogate();
    return false;
}
bool needsMapping(const QString& text, qsizetype i) {
    const char16_t c = text.at(i).unicode();
    return c < 0x20 || c == 0x7F || isStandIn(c) ||
           (QChar::isSurrogate(c) && isLoneSurrogate(text, i));
}
} // namespace

QString displayText(const QString& text) {
    qsizetype first = 0;
    while (first < text.size() && !needsMapping(text, first))
        ++first;
    if (first == text.size())
        return text; // the usual case: nothing to change, no copy
    QString shown = text;
    for (qsizetype i = first; i < shown.size(); ++i) {
        // The test reads the untouched input, not shown, so replacing one half of a broken pair
        // cannot change how its neighbour is judged.
        if (!needsMapping(text, i))
            continue;
        const char16_t c = text.at(i).unicode();
        if (c < 0x20)
            shown[i] = QChar(static_cast<char16_t>(kControlPictures + c));
        else if (c == 0x7F)
            shown[i] = QChar(kDeletePicture);
        else if (isStandIn(c))
            shown[i] = QChar(static_cast<char16_t>(c - kStandInBase));
        else
            shown[i] = QChar(kReplacement);
    }
    return shown;
}

} // namespace kernel
