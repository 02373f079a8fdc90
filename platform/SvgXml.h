#pragma once
// The XML reader of our SVG pictures: a whole document becomes a tree of its
// elements and their attributes. Character data, comments, CDATA sections,
// processing instructions and the document type are dropped; character and
// the five predefined entity references in attribute values are resolved.
// Input that is not well-formed XML raises ESvgError (platform/Svg.h); size,
// nesting and the number of elements are bounded, so no input crashes or
// hangs the reader.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace svg {

struct TXmlNode {
  std::string Name;  // local name, without a namespace prefix
  std::vector<std::pair<std::string, std::string>> Attributes;
  std::vector<std::unique_ptr<TXmlNode>> Children;

  const std::string* Attr(std::string_view AName) const {
    for (const auto& [name, value] : Attributes)
      if (name == AName) return &value;
    return nullptr;
  }
};

// XML's blanks: space, tab, carriage return and line feed.
inline bool IsSpace(char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; }

// Reads a whole document: UTF-8 (with or without a byte-order mark), or
// UTF-16 with its byte-order mark.
std::unique_ptr<TXmlNode> ReadXml(std::string_view Source);

}  // namespace svg
