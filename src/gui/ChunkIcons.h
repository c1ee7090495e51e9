// The chunk tree's 16 x 16 pictures, painted once at start-up.
#pragma once

#include <QIcon>
#include <QList>

inline constexpr int CHUNK_ICON_COUNT = 14;

// By image index: 0 closed folder, 1 open folder, 2 landscape picture, 3 stack of pages, 4 page with a
// question mark, 5 plain page, 6 page with a bookmark ribbon, 7 page with a blue band, 8 page with a
// red band, 9 page with a green band, 10 page of text lines, 11 warning sign, 12 closed folder and 13
// plain page, each with an orange badge holding a white measuring arrow (a size not read from the
// header as it stands).
[[nodiscard]] QList<QIcon> PaintChunkIcons();
