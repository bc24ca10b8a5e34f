// Rasterising the picture: Debian's librsvg draws the SVG onto a cairo image
// surface, and cairo encodes the PNG. Without librsvg (the Windows program)
// there is no rasterising, and the functions say so.
#include "view/View.h"

#ifdef M428_VIEW_RSVG
#include <cairo.h>
#include <librsvg/rsvg.h>
#endif

#include <cmath>
#include <cstring>

namespace m428_view {

#ifdef M428_VIEW_RSVG

namespace {

// The picture sizes cairo's image surfaces take.
constexpr double kMaxSide = 32767;

struct Surface {
  cairo_surface_t* s = nullptr;
  ~Surface() {
    if (s) cairo_surface_destroy(s);
  }
};

// Draws svg onto a new white surface.
bool Draw(std::string_view svg, Surface& surface, std::string& why) {
  GError* err = nullptr;
  GInputStream* stream = g_memory_input_stream_new_from_data(svg.data(),
                                                             static_cast<gssize>(svg.size()), nullptr);
  // The picture is our own: no limit on its size.
  RsvgHandle* h = rsvg_handle_new_from_stream_sync(stream, nullptr, RSVG_HANDLE_FLAG_UNLIMITED,
                                                   nullptr, &err);
  g_object_unref(stream);
  if (!h) {
    why = std::string("the rasteriser could not read the picture (") +
          (err ? err->message : "unknown error") + "); write it as .svg instead";
    if (err) g_error_free(err);
    return false;
  }
  gdouble w = 0, hgt = 0;
  if (!rsvg_handle_get_intrinsic_size_in_pixels(h, &w, &hgt) || !(w >= 1 && hgt >= 1) ||
      w > kMaxSide || hgt > kMaxSide) {
    g_object_unref(h);
    why = "the picture is too large to rasterise; write it as .svg instead";
    return false;
  }
  surface.s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(std::ceil(w)),
                                         static_cast<int>(std::ceil(hgt)));
  if (cairo_surface_status(surface.s) != CAIRO_STATUS_SUCCESS) {
    g_object_unref(h);
    why = "not enough memory to rasterise the picture";
    return false;
  }
  cairo_t* cr = cairo_create(surface.s);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  const RsvgRectangle viewport{0, 0, w, hgt};
  const bool ok = rsvg_handle_render_document(h, cr, &viewport, &err);
  cairo_destroy(cr);
  g_object_unref(h);
  if (!ok) {
    why = std::string("rasterising the picture failed: ") + (err ? err->message : "unknown error");
    if (err) g_error_free(err);
    return false;
  }
  cairo_surface_flush(surface.s);
  return true;
}

cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

bool CanRasterise() { return true; }

bool Rasterise(std::string_view svg, Raster& out, std::string& why) {
  Surface surface;
  if (!Draw(svg, surface, why)) return false;
  out.width = cairo_image_surface_get_width(surface.s);
  out.height = cairo_image_surface_get_height(surface.s);
  const int stride = cairo_image_surface_get_stride(surface.s);
  const unsigned char* data = cairo_image_surface_get_data(surface.s);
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
  if (cairo_surface_write_to_png_stream(surface.s, Append, &png) != CAIRO_STATUS_SUCCESS) {
    why = "encoding the PNG failed";
    return false;
  }
  return true;
}

#else

bool CanRasterise() { return false; }

bool Rasterise(std::string_view, Raster&, std::string& why) {
  why = "this program writes SVG only (it was built without librsvg)";
  return false;
}

bool SvgToPng(std::string_view, std::string&, std::string& why) {
  why = "this program writes SVG only (it was built without librsvg)";
  return false;
}

#endif

}  // namespace m428_view
