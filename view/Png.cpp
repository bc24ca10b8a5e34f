// Rasterising the picture: Debian's librsvg draws the SVG onto a cairo image
// surface, and cairo encodes the PNG. Without librsvg (the Windows program)
// there is no rasterising, and the functions say so.
//
// The two libraries are opened when a picture is first rasterised, not when
// the program starts: they bring some fifty shared libraries with them, whose
// loading would cost every run of line2solid about three times its start on a
// small file, PNG or not. Their headers still declare every function used, so
// that each pointer has the library's own type.
#include "view/View.h"

#ifdef M428_VIEW_RSVG
#include <cairo.h>
#include <dlfcn.h>
#include <librsvg/rsvg.h>
#endif

#include <cmath>
#include <cstring>

namespace m428_view {

#ifdef M428_VIEW_RSVG

namespace {

// The libraries' stable names (their sonames).
constexpr const char* kRsvgLib = "librsvg-2.so.2";
constexpr const char* kCairoLib = "libcairo.so.2";

// The functions used, each looked up by name in the library that holds it
// (glib's, gobject's and gio's through librsvg, which depends on them).
#define M428_RSVG_FUNCTIONS(X)                   \
  X(rsvg, g_memory_input_stream_new_from_data)   \
  X(rsvg, g_object_unref)                        \
  X(rsvg, g_error_free)                          \
  X(rsvg, rsvg_handle_new_from_stream_sync)      \
  X(rsvg, rsvg_handle_get_intrinsic_size_in_pixels) \
  X(rsvg, rsvg_handle_render_document)           \
  X(cairo, cairo_image_surface_create)           \
  X(cairo, cairo_surface_status)                 \
  X(cairo, cairo_surface_destroy)                \
  X(cairo, cairo_surface_flush)                  \
  X(cairo, cairo_create)                         \
  X(cairo, cairo_destroy)                        \
  X(cairo, cairo_set_source_rgb)                 \
  X(cairo, cairo_paint)                          \
  X(cairo, cairo_image_surface_get_width)        \
  X(cairo, cairo_image_surface_get_height)       \
  X(cairo, cairo_image_surface_get_stride)       \
  X(cairo, cairo_image_surface_get_data)         \
  X(cairo, cairo_surface_write_to_png_stream)

struct Api {
#define M428_DECLARE(lib, fn) decltype(&::fn) fn = nullptr;
  M428_RSVG_FUNCTIONS(M428_DECLARE)
#undef M428_DECLARE
  std::string missing;  // why the libraries could not be used; empty when they can
};

// The libraries, opened once; they stay open until the process ends.
const Api& Lib() {
  static const Api api = [] {
    Api a;
    void* rsvg = dlopen(kRsvgLib, RTLD_NOW | RTLD_LOCAL);
    void* cairo = rsvg ? dlopen(kCairoLib, RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (!rsvg || !cairo) {
      a.missing = std::string(rsvg ? kCairoLib : kRsvgLib) +
                  " cannot be loaded (install Debian's librsvg2-2)";
      return a;
    }
#define M428_LOOK_UP(lib, fn)                                                   \
  a.fn = reinterpret_cast<decltype(a.fn)>(dlsym(lib, #fn));                     \
  if (!a.fn && a.missing.empty()) a.missing = std::string(#lib " lacks " #fn);
    M428_RSVG_FUNCTIONS(M428_LOOK_UP)
#undef M428_LOOK_UP
    return a;
  }();
  return api;
}

// The picture sizes cairo's image surfaces take.
constexpr double kMaxSide = 32767;

struct Surface {
  cairo_surface_t* s = nullptr;
  ~Surface() {
    if (s) Lib().cairo_surface_destroy(s);
  }
};

// Draws svg onto a new white surface.
bool Draw(std::string_view svg, Surface& surface, std::string& why) {
  const Api& L = Lib();
  if (!L.missing.empty()) {
    why = "PNG pictures need librsvg: " + L.missing + "; write the picture as .svg instead";
    return false;
  }
  GError* err = nullptr;
  GInputStream* stream = L.g_memory_input_stream_new_from_data(svg.data(),
                                                               static_cast<gssize>(svg.size()), nullptr);
  // The picture is our own: no limit on its size.
  RsvgHandle* h = L.rsvg_handle_new_from_stream_sync(stream, nullptr, RSVG_HANDLE_FLAG_UNLIMITED,
                                                     nullptr, &err);
  L.g_object_unref(stream);
  if (!h) {
    why = std::string("the rasteriser could not read the picture (") +
          (err ? err->message : "unknown error") + "); write it as .svg instead";
    if (err) L.g_error_free(err);
    return false;
  }
  gdouble w = 0, hgt = 0;
  if (!L.rsvg_handle_get_intrinsic_size_in_pixels(h, &w, &hgt) || !(w >= 1 && hgt >= 1) ||
      w > kMaxSide || hgt > kMaxSide) {
    L.g_object_unref(h);
    why = "the picture is too large to rasterise; write it as .svg instead";
    return false;
  }
  surface.s = L.cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(std::ceil(w)),
                                           static_cast<int>(std::ceil(hgt)));
  if (L.cairo_surface_status(surface.s) != CAIRO_STATUS_SUCCESS) {
    L.g_object_unref(h);
    why = "not enough memory to rasterise the picture";
    return false;
  }
  cairo_t* cr = L.cairo_create(surface.s);
  L.cairo_set_source_rgb(cr, 1, 1, 1);
  L.cairo_paint(cr);
  const RsvgRectangle viewport{0, 0, w, hgt};
  const bool ok = L.rsvg_handle_render_document(h, cr, &viewport, &err);
  L.cairo_destroy(cr);
  L.g_object_unref(h);
  if (!ok) {
    why = std::string("rasterising the picture failed: ") + (err ? err->message : "unknown error");
    if (err) L.g_error_free(err);
    return false;
  }
  L.cairo_surface_flush(surface.s);
  return true;
}

cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

bool CanRasterise(std::string* why) {
  const Api& L = Lib();
  if (why) *why = L.missing;
  return L.missing.empty();
}

bool Rasterise(std::string_view svg, Raster& out, std::string& why) {
  Surface surface;
  if (!Draw(svg, surface, why)) return false;
  const Api& L = Lib();
  out.width = L.cairo_image_surface_get_width(surface.s);
  out.height = L.cairo_image_surface_get_height(surface.s);
  const int stride = L.cairo_image_surface_get_stride(surface.s);
  const unsigned char* data = L.cairo_image_surface_get_data(surface.s);
  out.px.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
  for (int y = 0; y < out.height; ++y) {
    std::memcpy(&out.px[static_cast<size_t>(y) * static_cast<size_t>(out.width)],
                data + static_cast<ptrdiff_t>(y) * stride,
                static_cast<size_t>(out.width) * sizeof(uint32_t));
  }
  return true;
}

bool SvgToPng(std::string_view svg, std::string& png, std::string& why) {
  Surface surface;
  if (!Draw(svg, surface, why)) return false;
  png.clear();
  if (Lib().cairo_surface_write_to_png_stream(surface.s, Append, &png) != CAIRO_STATUS_SUCCESS) {
    why = "encoding the PNG failed";
    return false;
  }
  return true;
}

#else

namespace {
constexpr const char* kSvgOnly = "this program writes SVG only (it was built without librsvg)";
}  // namespace

bool CanRasterise(std::string* why) {
  if (why) *why = kSvgOnly;
  return false;
}

bool Rasterise(std::string_view, Raster&, std::string& why) {
  why = kSvgOnly;
  return false;
}

bool SvgToPng(std::string_view, std::string&, std::string& why) {
  why = kSvgOnly;
  return false;
}

#endif

}  // namespace m428_view
