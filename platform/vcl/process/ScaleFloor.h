// SPDX-License-Identifier: GPL-3.0-or-later
// Display scales below 1, which the toolkit cannot paint.
#pragma once

// Raises every scale factor below 1 that the environment asks of the toolkit
// (QT_SCALE_FACTOR, and each entry of QT_SCREEN_SCALE_FACTORS) to 1, so that
// each pixel of a window is at least one device pixel. Below 1 the toolkit
// lays windows out scaled but paints them unscaled: parts of a window are
// never painted and the rest lands in the wrong place. Call before the
// toolkit starts; factors of 1 and above are left as they are.
void KeepScaleAtLeastOne();
