// asset_maker: writes the settings dialog's icon and hand cursor.
//
//   asset_maker <directory>
//
// writes <directory>/lumivane.ico and <directory>/hand.cur.  Run it after
// changing the art in icon_art.cpp and commit both files with the change.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tools/asset-maker/icon_art.h"

namespace {

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::cerr << "asset_maker: cannot write " << path << "\n";
    return false;
  }
  std::cout << path << ": " << bytes.size() << " bytes\n";
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: asset_maker <directory>\n";
    return 2;
  }
  const std::string directory = argv[1];
  const auto icon = lumivane::assets::DialogIconFile();
  const auto cursor = lumivane::assets::HandCursorFile();
  if (icon.empty() || cursor.empty()) {
    std::cerr << "asset_maker: the art uses a colour the file format cannot hold\n";
    return 1;
  }
  const bool written =
      WriteFile(directory + "/lumivane.ico", icon) && WriteFile(directory + "/hand.cur", cursor);
  return written ? 0 : 1;
}
