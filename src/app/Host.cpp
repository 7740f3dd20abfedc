/*
 * Reads the stored id back, or draws and saves a random one when the file is missing or blank.
 */
#include "app/Host.h"

#include <fstream>
#include <random>
#include <sstream>

namespace hilo::app {

std::string deviceId(const std::filesystem::path& dir) {
  const std::filesystem::path file = dir / "device-id";
  std::string id;
  if (std::ifstream in(file); in >> id && !id.empty()) return id;
  std::random_device rd;
  std::ostringstream out;
  // Draws are not zero-padded, so the id's length varies.
  for (int i = 0; i < 4; ++i) out << std::hex << rd();
  id = out.str();
  std::ofstream(file) << id << "\n";
  return id;
}

}  // namespace hilo::app
