// What the page does for the backend (vcl/web/WebPage.js): its elements by id, the form's
// canvas, the timer and the error dialog. Strings are UTF-8; colours are 0xRRGGBB; rectangles
// are left, top, right, bottom in the form's pixels, which the page maps to the screen's.
#pragma once

#include <cstdint>

extern "C" {
// A carried picture, decoded before the program started: its size, then its pixels as
// 0xFFRRGGBB, row by row. False when none was carried under that name.
int vw_carried_picture_size(const char* name, int size[2]);
void vw_carried_picture_pixels(const char* name, std::uint32_t* pixels);
// A picture for drawing, from its pixels; returns its id.
int vw_picture(const std::uint32_t* pixels, int width, int height);
// The advance and the line height of the text in a carried face.
void vw_text_extent(const char* text, const char* faceFile, int px, int bold, int size[2]);

// Elements: kind 0 a form (its root and canvas), 1 a button, 2 a panel; parent 0 for none.
int vw_create(int kind, int parent, const char* name);
void vw_destroy(int id);
void vw_bounds(int id, int left, int top, int width, int height);
void vw_visible(int id, int visible);
void vw_caption(int id, const char* text);
void vw_font(int id, const char* faceFile, int px, int bold);
void vw_focus(int id);
void vw_tab_order(const int* ids, int count);
void vw_icon(const char* pictureName);
void vw_show(int id);
void vw_close(int id);
void vw_control_text(std::uintptr_t key, const char* name, const char* text, int left, int top,
                     int width, int height);

// Painting a form's canvas (`form` its element id): `calls` are `length` calls of 9 ints each,
// drawn clipped to `count` rectangles: a kind, then its arguments, unused ones 0:
//   0 fill         left, top, right, bottom, rgb
//   1 draw         picture, sourceX, sourceY, width, height, x, y
//   2 text         x, y, text, faceFile (as addresses of UTF-8), px, bold, rgb
//   3 clip         left, top, right, bottom (narrows the calls that follow)
//   4 unclip       (the last clip's end)
void vw_request_paint();
void vw_paint(int form, const int* rects, int count, const std::int32_t* calls, int length);

// Wakes the clock (virdalon_web_wake) once performance.now() reaches `deadline` ms; < 0: never.
void vw_wake_at(double deadline);
void vw_show_error(const char* title, const char* message);
}
