// Text in the program's faces: one plain line in a built-in face is shaped
// and drawn by the run time's own text path (facetext.h); anything else
// (line breaks, tabs, word wrap, italics, a character the face lacks) is
// laid out and drawn by Qt, and its coverage taken from what Qt drew.
#include "../assets.h"
#include "../seam/backend.h"
#include "facetext.h"
#include "qtbackend.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <map>
#include <set>

namespace platform::qt {

namespace {

QByteArray assetBytes(std::string_view name)
{
    const auto bytes = FindAsset(name);
    return QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// A built-in face is handed to Qt when Qt first draws or measures text in
// it: the faces of the About dialog cost nothing until it opens. Where the
// system has the same face installed, Qt draws with the system's copy
// anyway, so ours is left unread.
void useBuiltInFace(std::string_view file, const QString& family, const QString& style)
{
    static std::set<std::string_view, std::less<>> added;
    if (!added.insert(file).second)
        return;
    if (QFontDatabase::hasFamily(family) && QFontDatabase::styles(family).contains(style))
        return;
    QFontDatabase::addApplicationFontFromData(assetBytes(file));
}

// A line laid out once, and found again for measuring and drawing alike.
const std::optional<FaceLine>& lineOf(const Font& font, const std::string& text)
{
    static std::map<std::pair<std::string, std::string>, std::optional<FaceLine>> lines;
    const std::string key = font.Name + "/" + std::to_string(font.Size) + "/" + std::to_string(font.Weight) + "/" +
                            (font.Bold ? "b" : "") + (font.Italic ? "i" : "");
    auto it = lines.find({key, text});
    if (it == lines.end())
        it = lines.emplace(std::make_pair(key, text), FaceLine::layOut(font, text)).first;
    return it->second;
}

} // namespace

QFont fontFor(const Font& font)
{
    const BuiltInFace face = BuiltInFaceFor(font);
    if (std::string_view(face.family) == "Tahoma")
        useBuiltInFace("tahoma.ttf", "Tahoma", "Regular"); // the family's own, for a bold one too
    useBuiltInFace(face.file, face.family, face.style);
    QFont f;
    f.setFamily(face.family);
    f.setPixelSize(PixelSizeOf(font));
    f.setWeight(static_cast<QFont::Weight>(face.weight));
    f.setItalic(font.Italic);
    f.setStretch(face.stretch);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

} // namespace platform::qt

namespace platform::backend {

TextSize measureText(const Font& font, const std::string& text)
{
    if (const auto& line = qt::lineOf(font, text))
        return {line->width(), line->height()};
    const QFontMetrics fm(qt::fontFor(font));
    return {fm.horizontalAdvance(QString::fromStdString(text)), fm.height()};
}

Coverage textCoverage(const Font& font, const std::string& text, double x, double y, double scale, double wrapWidth)
{
    if (wrapWidth <= 0)
        if (const auto& line = qt::lineOf(font, text))
            return line->coverage(QPointF(x, y), scale);
    // Drawn by Qt in white on nothing, at the device pixels it lands on:
    // what it leaves in the alpha channel is its coverage.
    const QFont qfont = qt::fontFor(font);
    const QString qtext = QString::fromStdString(text);
    const int flags = Qt::AlignLeft | Qt::AlignTop | (wrapWidth > 0 ? Qt::TextWordWrap : 0);
    const QRectF laidOut =
        QFontMetricsF(qfont).boundingRect(QRectF(0, 0, wrapWidth > 0 ? wrapWidth : 1e6, 1e6), flags, qtext);
    const int left = int(std::floor(x)), top = int(std::floor(y));
    QImage image(int(std::ceil((laidOut.right() + 2) * scale)) + 2, int(std::ceil((laidOut.bottom() + 2) * scale)) + 2,
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.translate(x - left, y - top);
        p.scale(scale, scale);
        p.setFont(qfont);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, wrapWidth > 0 ? wrapWidth : laidOut.right() + 1, laidOut.bottom() + 1), flags, qtext);
    }
    std::vector<std::uint8_t> grid(std::size_t(image.width()) * image.height());
    for (int row = 0; row < image.height(); ++row) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(row));
        for (int col = 0; col < image.width(); ++col)
            grid[std::size_t(row) * image.width() + col] = static_cast<std::uint8_t>(qAlpha(line[col]));
    }
    return Coverage::FromGrid({left, top, left + image.width(), top + image.height()}, std::move(grid));
}

} // namespace platform::backend
