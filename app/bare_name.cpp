#include "app/bare_name.h"

std::string BareName(const std::string& path)
{
    const std::string::size_type cut = path.find_last_of("\\/");
    if (cut == std::string::npos) return path;
    return path.substr(cut + 1);
}
