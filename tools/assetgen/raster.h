// Helpers shared by the pictures: supersampled rendering, colour matching
// against a fixed palette and a deterministic median-cut palette.
#pragma once

#include "encoders.h"

#include <QImage>
#include <QPainter>

#include <functional>

namespace assetgen {

// Renders at `factor` times the target size with antialiasing and averages
// each factor x factor block down to one pixel. `paint` draws in target pixel
// units; the returned image is ARGB32 (not premultiplied).
QImage renderSupersampled(int width, int height, int factor, const std::function<void(QPainter&)>& paint);

// Averages blocks of a premultiplied image down by an integer factor.
QImage downsample(const QImage& big, int factor);

Rgb toRgb(QRgb c);
QColor toColor(Rgb c);

// Index of the palette entry closest to `c` (weighted RGB distance); ties go
// to the lowest index. Entries listed in `skip` are never chosen.
int nearestIndex(const std::vector<Rgb>& palette, Rgb c, const std::vector<int>& skip = {});

// Up to `count` representative colours of the opaque pixels of `image`,
// found by repeatedly splitting the box with the widest channel range at its
// median. The result depends only on the pixels.
std::vector<Rgb> medianCut(const QImage& image, int count);

} // namespace assetgen
