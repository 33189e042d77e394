// PNG output for snapshots and exported art.
#include <png.h>

#include <csetjmp>
#include <cstdio>

#include "platform/file_replace.h"
#include "platform/render.h"

namespace obelisk {
namespace {

void SetError(std::string* error, const std::string& message) {
  if (error) *error = message;
}

}  // namespace

bool WritePng(const Image& image, const std::string& path, std::string* error) {
  if (image.width <= 0 || image.height <= 0 ||
      image.rgb.size() != static_cast<std::size_t>(image.width) * image.height * 3) {
    SetError(error, "image has no pixels or the wrong size");
    return false;
  }
  // Written beside its name and renamed into place, so that a full disk
  // leaves the previous picture, not a cut one.
  FileReplacement file;
  if (!file.Open(path, error)) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    SetError(error, "libpng could not start");
    return false;
  }
  // libpng reports its errors by longjmp; nothing with a destructor is
  // created between here and the end of the writes.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    file.Fail();
    file.Commit(error);
    return false;
  }
  png_init_io(png, file.file());
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const std::size_t stride = static_cast<std::size_t>(image.width) * 3;
  for (int y = 0; y < image.height; ++y) {
    png_write_row(png, image.rgb.data() + stride * static_cast<std::size_t>(y));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return file.Commit(error);
}

}  // namespace obelisk
