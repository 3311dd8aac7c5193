// Host files the program replaces whole (the settings file, recordings): a
// symbolic link is followed to the file it points at, so that the file is
// replaced beside its target and the link stays a link.
#pragma once

#include <string>

namespace pc::detail {

// The path of the file that path finally stands for: path itself when it is
// no link; a link's relative target is taken from the link's folder. The
// file at the end need not exist. A loop of links gives path as it is.
std::string follow_links(const std::string& path);

}  // namespace pc::detail
