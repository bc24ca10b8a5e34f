// SvgTree: reads the SVG that m428-view writes into a tree of elements, for
// the viewer's tests and its fuzz target. It knows the subset the viewer
// writes (an XML declaration, elements, attributes in double quotes, text,
// the five predefined entities) and says what is wrong with anything else:
// a tag that does not close, a stray "<" or "&", an attribute without quotes,
// bytes that are not UTF-8 or characters XML cannot hold.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace svg_tree {

struct Element {
  std::string name;
  std::map<std::string, std::string> attrs;
  std::string text;  // the text directly inside, entities decoded
  std::vector<std::unique_ptr<Element>> children;
  const Element* parent = nullptr;

  std::string Attr(const std::string& key) const {
    const auto it = attrs.find(key);
    return it == attrs.end() ? std::string() : it->second;
  }
  bool HasClass(std::string_view c) const {
    const std::string cls = Attr("class");
    size_t p = 0;
    while (p <= cls.size()) {
      const size_t e = cls.find(' ', p);
      const std::string_view w = std::string_view(cls).substr(p, e == std::string::npos ? std::string::npos : e - p);
      if (w == c) return true;
      if (e == std::string::npos) break;
      p = e + 1;
    }
    return false;
  }
  // Every element below this one (not itself), in document order.
  template <class F>
  void Walk(F&& f) const {
    for (const auto& c : children) {
      f(*c);
      c->Walk(f);
    }
  }
  // The nearest ancestor with class c, or null.
  const Element* Up(std::string_view c) const {
    for (const Element* e = parent; e; e = e->parent)
      if (e->HasClass(c)) return e;
    return nullptr;
  }
};

namespace detail {

// Checks that s is UTF-8 of characters XML holds.
inline bool GoodText(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t cp;
    size_t n;
    if (c < 0x80) {
      cp = c;
      n = 1;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      n = 2;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      n = 3;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      n = 4;
    } else {
      return false;
    }
    if (i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k) {
      const unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    if ((cp < 0x20 && cp != 0x9 && cp != 0xA && cp != 0xD) || (cp >= 0xD800 && cp <= 0xDFFF) ||
        cp == 0xFFFE || cp == 0xFFFF || cp > 0x10FFFF)
      return false;
    i += n;
  }
  return true;
}

inline bool Decode(std::string_view s, std::string& out, std::string& why) {
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '<') {
      why = "a '<' in text";
      return false;
    }
    if (s[i] != '&') {
      out += s[i];
      continue;
    }
    static const std::pair<const char*, char> kEnt[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    bool found = false;
    for (const auto& [ent, ch] : kEnt) {
      if (s.substr(i).starts_with(ent)) {
        out += ch;
        i += std::string_view(ent).size() - 1;
        found = true;
        break;
      }
    }
    if (!found) {
      why = "a stray '&'";
      return false;
    }
  }
  return true;
}

}  // namespace detail

// The root element of svg, or null with why saying what is wrong.
inline std::unique_ptr<Element> Parse(std::string_view svg, std::string& why) {
  if (!detail::GoodText(svg)) {
    why = "not UTF-8 of characters XML holds";
    return nullptr;
  }
  size_t i = 0;
  if (svg.starts_with("<?xml")) {
    i = svg.find("?>");
    if (i == std::string_view::npos) {
      why = "the XML declaration does not end";
      return nullptr;
    }
    i += 2;
  }
  auto root = std::make_unique<Element>();  // a holder for the document element
  Element* cur = root.get();
  while (i < svg.size()) {
    const size_t lt = svg.find('<', i);
    const std::string_view text = svg.substr(i, lt == std::string_view::npos ? svg.npos : lt - i);
    if (!detail::Decode(text, cur->text, why)) return nullptr;
    if (lt == std::string_view::npos) break;
    const size_t gt = svg.find('>', lt);
    if (gt == std::string_view::npos) {
      why = "a tag does not end";
      return nullptr;
    }
    std::string_view tag = svg.substr(lt + 1, gt - lt - 1);
    i = gt + 1;
    if (tag.starts_with('/')) {
      if (cur == root.get() || tag.substr(1) != cur->name) {
        why = "a closing tag </" + std::string(tag.substr(1)) + "> that matches nothing";
        return nullptr;
      }
      cur = const_cast<Element*>(cur->parent);
      continue;
    }
    const bool empty = tag.ends_with('/');
    if (empty) tag.remove_suffix(1);
    auto e = std::make_unique<Element>();
    size_t p = 0;
    while (p < tag.size() && tag[p] != ' ') ++p;
    e->name = std::string(tag.substr(0, p));
    if (e->name.empty()) {
      why = "a tag without a name";
      return nullptr;
    }
    while (p < tag.size()) {
      while (p < tag.size() && tag[p] == ' ') ++p;
      if (p >= tag.size()) break;
      const size_t eq = tag.find('=', p);
      if (eq == std::string_view::npos || eq + 1 >= tag.size() || tag[eq + 1] != '"') {
        why = "an attribute without a quoted value in <" + e->name + ">";
        return nullptr;
      }
      const size_t close = tag.find('"', eq + 2);
      if (close == std::string_view::npos) {
        why = "an attribute value does not end in <" + e->name + ">";
        return nullptr;
      }
      std::string value;
      if (!detail::Decode(tag.substr(eq + 2, close - eq - 2), value, why)) return nullptr;
      if (!e->attrs.emplace(std::string(tag.substr(p, eq - p)), value).second) {
        why = "an attribute given twice in <" + e->name + ">";
        return nullptr;
      }
      p = close + 1;
    }
    e->parent = cur;
    Element* raw = e.get();
    cur->children.push_back(std::move(e));
    if (!empty) cur = raw;
  }
  if (cur != root.get()) {
    why = "<" + cur->name + "> does not close";
    return nullptr;
  }
  if (root->children.size() != 1) {
    why = "not exactly one document element";
    return nullptr;
  }
  std::unique_ptr<Element> doc = std::move(root->children.front());
  doc->parent = nullptr;
  return doc;
}

}  // namespace svg_tree
