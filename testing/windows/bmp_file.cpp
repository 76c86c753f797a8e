#include "bmp_file.h"

#include <cstdio>

namespace brenvale::testing {

bool SaveAsBmp(HDC shown, const RECT& area, const std::wstring& file) {
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  HDC memory = CreateCompatibleDC(shown);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // bottom-up, as BMP files are
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* pixels = nullptr;
  HBITMAP bitmap = CreateDIBSection(shown, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
  const HGDIOBJ old = SelectObject(memory, bitmap);
  const bool copied = BitBlt(memory, 0, 0, width, height, shown, area.left, area.top, SRCCOPY) != 0;
  SelectObject(memory, old);
  const DWORD imageBytes = ((static_cast<DWORD>(width) * 3 + 3) & ~3U) * static_cast<DWORD>(height);
  BITMAPFILEHEADER header{};
  header.bfType = 0x4D42;  // "BM"
  header.bfOffBits = sizeof header + sizeof info.bmiHeader;
  header.bfSize = header.bfOffBits + imageBytes;
  info.bmiHeader.biSizeImage = imageBytes;
  bool written = false;
  if (std::FILE* out = _wfopen(file.c_str(), L"wb"); out != nullptr) {
    written = std::fwrite(&header, sizeof header, 1, out) == 1 &&
              std::fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, out) == 1 &&
              (pixels == nullptr || std::fwrite(pixels, 1, imageBytes, out) == imageBytes);
    written = std::fclose(out) == 0 && written && pixels != nullptr;
  }
  DeleteObject(bitmap);
  DeleteDC(memory);
  return copied && written;
}

}  // namespace brenvale::testing
