#!/usr/bin/env python3
"""Generate the topic types of libmovtopic from the IDL files in libmovtopic/idl.

Reads the IDL subset the schema uses (modules, enums, @appendable structs with
long, float, boolean, octet, string, sequence<T>, T name[N] and struct or enum
members) and writes, per module M:
  M.h / M.cpp                         value classes and CDR functions
  MPubSubTypes.h / MPubSubTypes.cpp   type supports
With --test-support DIR it writes instead the test helpers TopicList.h (an
X-macro over every struct) and TopicSamples.h (sample fillers).
"""

import argparse
import os
import re
import sys

STRING_MAX = 255
SEQUENCE_MAX = 100

PRIMITIVES = {
    "long": ("int32_t", 4),
    "float": ("float", 4),
    "boolean": ("bool", 1),
    "octet": ("uint8_t", 1),
}


class IdlError(Exception):
    pass


# ---------------------------------------------------------------- schema model

class Prim:
    def __init__(self, name):
        self.name = name
        self.cpp, self.width = PRIMITIVES[name]


class StringT:
    cpp = "std::string"


class Seq:
    def __init__(self, elem):
        self.elem = elem

    @property
    def cpp(self):
        return "std::vector<%s>" % self.elem.cpp


class Enum:
    def __init__(self, module, name, enumerators):
        self.module, self.name, self.enumerators = module, name, enumerators

    @property
    def cpp(self):
        return "::%s::%s" % (self.module, self.name)


class Struct:
    def __init__(self, module, name, members):
        self.module, self.name, self.members = module, name, members

    @property
    def cpp(self):
        return "::%s::%s" % (self.module, self.name)

    @property
    def full(self):
        return "%s::%s" % (self.module, self.name)


class Member:
    def __init__(self, name, type_, array):
        self.name, self.type, self.array = name, type_, array

    @property
    def cpp(self):
        if self.array is not None:
            return "std::array<%s, %d>" % (self.type.cpp, self.array)
        return self.type.cpp

    @property
    def scalar(self):
        return self.array is None and isinstance(self.type, (Prim, Enum))


class Module:
    def __init__(self, name, source):
        self.name, self.source = name, source
        self.types = []       # Enum and Struct in declaration order
        self.includes = []    # names of modules this one includes


# ---------------------------------------------------------------- parser

TOKEN = re.compile(r"\s*(::|[A-Za-z_][A-Za-z0-9_]*|\d+|@|[{}();,<>\[\]]|\"[^\"]*\")")


def tokenize(text, path):
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    text = re.sub(r"//[^\n]*", " ", text)
    includes = []
    lines = []
    for line in text.split("\n"):
        m = re.match(r"\s*#\s*include\s+\"([^\"]+)\"", line)
        if m:
            includes.append(m.group(1))
            lines.append("")
        elif line.strip().startswith("#"):
            raise IdlError("%s: unsupported directive %r" % (path, line.strip()))
        else:
            lines.append(line)
    text = "\n".join(lines)
    tokens, pos = [], 0
    while pos < len(text):
        if text[pos:].strip() == "":
            break
        m = TOKEN.match(text, pos)
        if not m:
            raise IdlError("%s: cannot read %r" % (path, text[pos:pos + 20]))
        tokens.append(m.group(1))
        pos = m.end()
    return includes, tokens


class Parser:
    def __init__(self, idl_dir):
        self.idl_dir = idl_dir
        self.modules = {}     # name -> Module
        self.types = {}       # "M::N" -> Enum/Struct
        self.parsed_files = {}

    def parse_file(self, filename):
        if filename in self.parsed_files:
            return self.parsed_files[filename]
        path = os.path.join(self.idl_dir, filename)
        with open(path) as f:
            includes, tokens = tokenize(f.read(), path)
        included_modules = []
        for inc in includes:
            included_modules.extend(self.parse_file(inc))
        self.toks, self.pos, self.path = tokens, 0, path
        found = []
        while self.pos < len(self.toks):
            found.append(self.module(included_modules))
        self.parsed_files[filename] = found
        return found

    def peek(self):
        return self.toks[self.pos] if self.pos < len(self.toks) else None

    def take(self, expected=None):
        tok = self.peek()
        if tok is None or (expected is not None and tok != expected):
            raise IdlError("%s: expected %r, got %r" % (self.path, expected, tok))
        self.pos += 1
        return tok

    def ident(self):
        tok = self.take()
        if not re.match(r"[A-Za-z_]\w*$", tok):
            raise IdlError("%s: expected a name, got %r" % (self.path, tok))
        return tok

    def module(self, included_modules):
        self.take("module")
        name = self.ident()
        if name in self.modules:
            raise IdlError("%s: module %s defined twice" % (self.path, name))
        mod = Module(name, os.path.basename(self.path))
        mod.includes = sorted({m.name for m in included_modules})
        self.modules[name] = mod
        self.take("{")
        while self.peek() != "}":
            annotations = []
            while self.peek() == "@":
                self.take("@")
                annotations.append(self.ident())
            kw = self.take()
            if kw == "enum":
                self.enum(mod)
            elif kw == "struct":
                if annotations != ["appendable"]:
                    raise IdlError("%s: every struct must be @appendable" % self.path)
                self.struct(mod)
            else:
                raise IdlError("%s: unexpected %r" % (self.path, kw))
        self.take("}")
        self.take(";")
        return mod

    def enum(self, mod):
        name = self.ident()
        self.take("{")
        values = [self.ident()]
        while self.peek() == ",":
            self.take(",")
            values.append(self.ident())
        self.take("}")
        self.take(";")
        e = Enum(mod.name, name, values)
        self.declare(mod, e)

    def struct(self, mod):
        name = self.ident()
        self.take("{")
        members = []
        while self.peek() != "}":
            type_ = self.type_spec(mod)
            mname = self.ident()
            array = None
            if self.peek() == "[":
                self.take("[")
                array = int(self.take())
                self.take("]")
            self.take(";")
            if any(m.name == mname for m in members):
                raise IdlError("%s: %s::%s repeats member %s" % (self.path, mod.name, name, mname))
            members.append(Member(mname, type_, array))
        self.take("}")
        self.take(";")
        if not members:
            raise IdlError("%s: %s::%s has no members" % (self.path, mod.name, name))
        self.declare(mod, Struct(mod.name, name, members))

    def declare(self, mod, t):
        key = "%s::%s" % (mod.name, t.name)
        if key in self.types:
            raise IdlError("%s: %s declared twice" % (self.path, key))
        self.types[key] = t
        mod.types.append(t)

    def type_spec(self, mod):
        tok = self.take()
        if tok in PRIMITIVES:
            return Prim(tok)
        if tok == "string":
            return StringT()
        if tok == "sequence":
            self.take("<")
            elem = self.type_spec(mod)
            self.take(">")
            if not (isinstance(elem, Struct) or (isinstance(elem, Prim) and elem.name == "octet")):
                raise IdlError("%s: only sequences of octets or structs are supported" % self.path)
            return Seq(elem)
        name = tok
        while self.peek() == "::":
            self.take("::")
            name += "::" + self.ident()
        key = name if "::" in name else "%s::%s" % (mod.name, name)
        if key not in self.types:
            raise IdlError("%s: unknown type %s" % (self.path, name))
        return self.types[key]


# ---------------------------------------------------------------- sizes

def align4(p):
    return (p + 3) & ~3


def max_size_struct(s, p):
    p = align4(p) + 4                      # DHEADER
    for m in s.members:
        p = max_size_member(m, p)
    return p


def max_size_elem(t, p):
    if isinstance(t, Prim):
        return (align4(p) if t.width == 4 else p) + t.width
    if isinstance(t, Enum):
        return align4(p) + 4
    if isinstance(t, StringT):
        return align4(p) + 4 + STRING_MAX + 1
    if isinstance(t, Struct):
        return max_size_struct(t, p)
    if isinstance(t, Seq):
        if isinstance(t.elem, Struct):
            p = align4(p) + 4              # DHEADER
        p = align4(p) + 4                  # count
        for _ in range(SEQUENCE_MAX):
            p = max_size_elem(t.elem, p)
        return p
    raise IdlError("no size rule for %r" % t)


def max_size_member(m, p):
    if m.array is None:
        return max_size_elem(m.type, p)
    if isinstance(m.type, Struct):
        p = align4(p) + 4                  # DHEADER of the array
    for _ in range(m.array):
        p = max_size_elem(m.type, p)
    return p


def is_bounded(t):
    if isinstance(t, (StringT, Seq)):
        return False
    if isinstance(t, Struct):
        return all(is_bounded(m.type) for m in t.members)
    return True


# ---------------------------------------------------------------- emitters

BANNER = "// Generated by libmovtopic/gen/topicgen.py from %s; do not edit.\n"


def structs_of(mod):
    return [t for t in mod.types if isinstance(t, Struct)]


def emit_header(mod):
    guard = "MOVTOPIC_%s_H" % mod.name.upper()
    out = [BANNER % mod.source, "#ifndef %s\n#define %s\n\n" % (guard, guard)]
    out.append("#include <array>\n#include <cstddef>\n#include <cstdint>\n#include <string>\n#include <vector>\n\n")
    out.append('#include "TopicCdr.h"\n')
    for inc in mod.includes:
        out.append('#include "%s.h"\n' % inc)
    out.append("\nnamespace %s {\n\n" % mod.name)
    for t in mod.types:
        if isinstance(t, Enum):
            out.append("enum %s : uint32_t\n{\n" % t.name)
            out.append("".join("    %s,\n" % e for e in t.enumerators))
            out.append("};\n\n")
            continue
        out.append("class %s\n{\npublic:\n" % t.name)
        out.append("    %s();\n    ~%s();\n" % (t.name, t.name))
        out.append("    %s(const %s& x);\n    %s(%s&& x) noexcept;\n" % (t.name, t.name, t.name, t.name))
        out.append("    %s& operator=(const %s& x);\n    %s& operator=(%s&& x) noexcept;\n"
                   % (t.name, t.name, t.name, t.name))
        out.append("    bool operator==(const %s& x) const;\n    bool operator!=(const %s& x) const;\n"
                   % (t.name, t.name))
        for m in t.members:
            out.append("\n")
            if m.scalar:
                out.append("    void %s(%s _%s);\n" % (m.name, m.cpp, m.name))
                out.append("    %s %s() const;\n" % (m.cpp, m.name))
                out.append("    %s& %s();\n" % (m.cpp, m.name))
            else:
                out.append("    void %s(const %s& _%s);\n" % (m.name, m.cpp, m.name))
                out.append("    void %s(%s&& _%s);\n" % (m.name, m.cpp, m.name))
                out.append("    const %s& %s() const;\n" % (m.cpp, m.name))
                out.append("    %s& %s();\n" % (m.cpp, m.name))
        out.append("\nprivate:\n")
        for m in t.members:
            out.append("    %s m_%s%s;\n" % (m.cpp, m.name, default_init(m)))
        out.append("};\n\n")
    out.append("}  // namespace %s\n\n" % mod.name)
    out.append("namespace eprosima {\nnamespace fastcdr {\n\n")
    for s in structs_of(mod):
        out.append("template<>\nvoid serialize(XCdr& scdr, const %s& data);\n" % s.cpp)
        out.append("template<>\nvoid deserialize(XCdr& cdr, %s& data);\n" % s.cpp)
        out.append("template<>\nsize_t calculate_serialized_size(CdrSizeCalculator& calculator, const %s& data,\n"
                   "                                 size_t& current_alignment);\n" % s.cpp)
        out.append("template<>\nvoid serialize_key(XCdr& scdr, const %s& data);\n\n" % s.cpp)
    out.append("}  // namespace fastcdr\n}  // namespace eprosima\n\n#endif  // %s\n" % guard)
    return "".join(out)


def default_init(m):
    if m.array is not None:
        return "{}"
    if isinstance(m.type, Prim):
        return "{false}" if m.type.name == "boolean" else "{0}"
    if isinstance(m.type, Enum):
        return "{static_cast<%s>(0)}" % m.type.cpp
    return ""


def emit_source(mod):
    out = [BANNER % mod.source, '#include "%s.h"\n\n#include <utility>\n\n' % mod.name]
    out.append("namespace %s {\n\n" % mod.name)
    for s in structs_of(mod):
        n = s.name
        out.append("%s::%s() = default;\n\n%s::~%s() = default;\n\n" % (n, n, n, n))
        out.append("%s::%s(const %s& x) = default;\n\n%s::%s(%s&& x) noexcept = default;\n\n" % (n, n, n, n, n, n))
        out.append("%s& %s::operator=(const %s& x) = default;\n\n" % (n, n, n))
        out.append("%s& %s::operator=(%s&& x) noexcept = default;\n\n" % (n, n, n))
        cmp = "\n           && ".join("m_%s == x.m_%s" % (m.name, m.name) for m in s.members)
        out.append("bool %s::operator==(const %s& x) const\n{\n    return %s;\n}\n\n" % (n, n, cmp))
        out.append("bool %s::operator!=(const %s& x) const\n{\n    return !(*this == x);\n}\n\n" % (n, n))
        for m in s.members:
            f, t = m.name, m.cpp
            if m.scalar:
                out.append("void %s::%s(%s _%s)\n{\n    m_%s = _%s;\n}\n\n" % (n, f, t, f, f, f))
                out.append("%s %s::%s() const\n{\n    return m_%s;\n}\n\n" % (t, n, f, f))
            else:
                out.append("void %s::%s(const %s& _%s)\n{\n    m_%s = _%s;\n}\n\n" % (n, f, t, f, f, f))
                out.append("void %s::%s(%s&& _%s)\n{\n    m_%s = std::move(_%s);\n}\n\n" % (n, f, t, f, f, f))
                out.append("const %s& %s::%s() const\n{\n    return m_%s;\n}\n\n" % (t, n, f, f))
            out.append("%s& %s::%s()\n{\n    return m_%s;\n}\n\n" % (t, n, f, f))
    out.append("}  // namespace %s\n\n" % mod.name)
    out.append("namespace eprosima {\nnamespace fastcdr {\n\n")
    kind = ("%s.get_cdr_version() == CdrVersion::XCDRv2 ? EncodingAlgorithmFlag::DELIMIT_CDR2\n"
            "                                               : EncodingAlgorithmFlag::PLAIN_CDR")
    for s in structs_of(mod):
        out.append("template<>\nvoid serialize(XCdr& scdr, const %s& data)\n{\n" % s.cpp)
        out.append("    XCdr::state current_state(scdr);\n")
        out.append("    scdr.begin_serialize_type(current_state,\n        %s);\n" % (kind % "scdr"))
        out.append("    scdr")
        out.append("".join("\n        << MemberId(%d) << data.%s()" % (i, m.name) for i, m in enumerate(s.members)))
        out.append(";\n    scdr.end_serialize_type(current_state);\n}\n\n")

        out.append("template<>\nvoid deserialize(XCdr& cdr, %s& data)\n{\n" % s.cpp)
        out.append("    cdr.deserialize_type(\n        %s,\n" % (kind % "cdr"))
        out.append("        [&data](XCdr& dcdr, const MemberId& mid) -> bool\n        {\n")
        out.append("            bool ret_value = true;\n            switch (mid.id)\n            {\n")
        for i, m in enumerate(s.members):
            out.append("                case %d:\n                    dcdr >> data.%s();\n                    break;\n"
                       % (i, m.name))
        out.append("                default:\n                    ret_value = false;\n                    break;\n")
        out.append("            }\n            return ret_value;\n        });\n}\n\n")

        out.append("template<>\nsize_t calculate_serialized_size(CdrSizeCalculator& calculator, const %s& data,\n"
                   "                                 size_t& current_alignment)\n{\n" % s.cpp)
        out.append("    const EncodingAlgorithmFlag previous_encoding = calculator.get_encoding();\n")
        out.append("    size_t calculated_size = calculator.begin_calculate_type_serialized_size(\n        %s,\n"
                   "        current_alignment);\n" % (kind % "calculator"))
        for i, m in enumerate(s.members):
            out.append("    calculated_size += calculator.calculate_member_serialized_size(MemberId(%d), data.%s(), "
                       "current_alignment);\n" % (i, m.name))
        out.append("    calculated_size += calculator.end_calculate_type_serialized_size(previous_encoding, "
                   "current_alignment);\n    return calculated_size;\n}\n\n")

        out.append("template<>\nvoid serialize_key(XCdr& scdr, const %s& data)\n{\n" % s.cpp)
        out.append("    static_cast<void>(scdr);\n    static_cast<void>(data);\n}\n\n")
    out.append("}  // namespace fastcdr\n}  // namespace eprosima\n")
    return "".join(out)


def emit_pubsub_header(mod):
    guard = "MOVTOPIC_%s_PUBSUBTYPES_H" % mod.name.upper()
    out = [BANNER % mod.source, "#ifndef %s\n#define %s\n\n" % (guard, guard)]
    out.append('#include <cstdint>\n\n#include "TopicTypeSupport.h"\n#include "%s.h"\n\n' % mod.name)
    for s in structs_of(mod):
        out.append("extern template class movtopic::TopicTypeSupport<%s>;\n" % s.cpp)
    out.append("\nnamespace %s {\n\n" % mod.name)
    for s in structs_of(mod):
        n = s.name + "PubSubType"
        out.append("class %s : public movtopic::TopicTypeSupport<%s>\n{\npublic:\n" % (n, s.name))
        out.append("    typedef %s type;\n\n" % s.name)
        out.append("    // Largest XCDR2 body: strings of %d characters, sequences of %d elements.\n"
                   % (STRING_MAX, SEQUENCE_MAX))
        out.append("    static constexpr uint32_t max_serialized_size = %du;\n\n" % max_size_struct(s, 0))
        out.append("    %s();\n    ~%s() override;\n\n    bool is_bounded() const override;\n};\n\n" % (n, n))
    out.append("}  // namespace %s\n\n#endif  // %s\n" % (mod.name, guard))
    return "".join(out)


def emit_pubsub_source(mod):
    out = [BANNER % mod.source, '#include "%sPubSubTypes.h"\n\n' % mod.name]
    for s in structs_of(mod):
        out.append("template class movtopic::TopicTypeSupport<%s>;\n" % s.cpp)
    out.append("\nnamespace %s {\n\n" % mod.name)
    for s in structs_of(mod):
        n = s.name + "PubSubType"
        out.append("%s::%s()\n    : movtopic::TopicTypeSupport<%s>(\"%s\", max_serialized_size)\n{\n}\n\n"
                   % (n, n, s.name, s.full))
        out.append("%s::~%s() = default;\n\n" % (n, n))
        out.append("bool %s::is_bounded() const\n{\n    return %s;\n}\n\n" % (n, "true" if is_bounded(s) else "false"))
    out.append("}  // namespace %s\n" % mod.name)
    return "".join(out)


# ---------------------------------------------------------------- test support

def emit_list(modules):
    out = ["/* Generated by libmovtopic/gen/topicgen.py; do not edit. */\n",
           "#ifndef MOVTOPIC_TOPIC_LIST_H\n#define MOVTOPIC_TOPIC_LIST_H\n\n",
           "/* X(module, struct) for every struct of the schema, in declaration order. */\n",
           "#define MOVTOPIC_FOR_EACH_STRUCT(X) \\\n"]
    names = [(m.name, s.name) for m in modules for s in structs_of(m)]
    out.append(" \\\n".join("    X(%s, %s)" % n for n in names))
    out.append("\n\n#define MOVTOPIC_STRUCT_COUNT %d\n\n#endif\n" % len(names))
    return "".join(out)


def emit_samples(modules):
    """fill(): every member set, each scalar from its own counter value, so a
    swapped or skipped member shows; fill_max(): the sample the maximum size
    rule describes (255-character strings, 100-element sequences)."""
    out = ["// Generated by libmovtopic/gen/topicgen.py; do not edit.\n",
           "#ifndef MOVTOPIC_TOPIC_SAMPLES_H\n#define MOVTOPIC_TOPIC_SAMPLES_H\n\n",
           "#include <cstdint>\n#include <string>\n\n"]
    for m in modules:
        out.append('#include "%sPubSubTypes.h"\n' % m.name)
    out.append("\nnamespace topic_samples {\n\n")
    for m in modules:
        for s in structs_of(m):
            out.append("inline void fill(%s& s, uint32_t& n);\ninline void fill_max(%s& s);\n" % (s.cpp, s.cpp))
    out.append("\n")

    def scalar_value(t):
        if isinstance(t, Enum):
            return "static_cast<%s>(1u + n++ %% %du)" % (t.cpp, max(1, len(t.enumerators) - 1))
        if t.name == "long":
            return "static_cast<int32_t>(n++) * -7919 + 13"
        if t.name == "float":
            return "static_cast<float>(n++) * 0.5f + 0.25f"
        if t.name == "boolean":
            return "(n++, true)"
        return "static_cast<uint8_t>(n++ * 37u + 1u)"

    for m in modules:
        for s in structs_of(m):
            for mode in ("fill", "fill_max"):
                sig = "uint32_t& n" if mode == "fill" else ""
                out.append("inline void %s(%s& s%s)\n{\n" % (mode, s.cpp, ", " + sig if sig else ""))
                if mode == "fill_max":
                    out.append("    uint32_t n = 1;\n")
                for mem in s.members:
                    f = mem.name
                    if mem.array is not None:
                        out.append("    for (auto& e : s.%s())\n    {\n" % f)
                        if isinstance(mem.type, Struct):
                            out.append("        %s;\n" % ("fill(e, n)" if mode == "fill" else "fill_max(e)"))
                        else:
                            out.append("        e = %s;\n" % scalar_value(mem.type))
                        out.append("    }\n")
                    elif isinstance(mem.type, (Prim, Enum)):
                        out.append("    s.%s(%s);\n" % (f, scalar_value(mem.type)))
                    elif isinstance(mem.type, StringT):
                        if mode == "fill":
                            out.append('    s.%s("%s-" + std::to_string(n++));\n' % (f, f))
                        else:
                            out.append("    s.%s(std::string(%d, 'x'));\n" % (f, STRING_MAX))
                    elif isinstance(mem.type, Struct):
                        out.append("    %s;\n" % ("fill(s.%s(), n)" % f if mode == "fill" else "fill_max(s.%s())" % f))
                    elif isinstance(mem.type, Seq):
                        count = 3 if mode == "fill" else SEQUENCE_MAX
                        if isinstance(mem.type.elem, Struct):
                            count = 3 if mode == "fill" else SEQUENCE_MAX
                            out.append("    s.%s().resize(%d);\n    for (auto& e : s.%s())\n    {\n" % (f, count, f))
                            out.append("        %s;\n    }\n" % ("fill(e, n)" if mode == "fill" else "fill_max(e)"))
                        else:
                            count = 5 if mode == "fill" else SEQUENCE_MAX
                            out.append("    s.%s().clear();\n    for (int i = 0; i < %d; ++i)\n    {\n" % (f, count))
                            out.append("        s.%s().push_back(%s);\n    }\n" % (f, scalar_value(mem.type.elem)))
                if mode == "fill_max":
                    out.append("    static_cast<void>(n);\n")
                out.append("}\n\n")
    out.append("}  // namespace topic_samples\n\n#endif\n")
    return "".join(out)


# ---------------------------------------------------------------- main

def write_output(path, text):
    # Always written, so the build sees the outputs newer than their inputs.
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--idl-dir", required=True)
    ap.add_argument("--include-dir", help="where the generated headers go")
    ap.add_argument("--source-dir", help="where the generated sources go")
    ap.add_argument("--test-support", help="write TopicList.h and TopicSamples.h here instead")
    ap.add_argument("modules", nargs="+", help="module names, each read from <module>.idl")
    args = ap.parse_args()

    parser = Parser(args.idl_dir)
    try:
        for name in args.modules:
            parser.parse_file(name + ".idl")
        missing = [n for n in args.modules if n not in parser.modules]
        if missing:
            raise IdlError("no module %s in its IDL file" % ", ".join(missing))
    except (IdlError, OSError) as e:
        print("topicgen: %s" % e, file=sys.stderr)
        return 1
    modules = [parser.modules[n] for n in args.modules]

    if args.test_support:
        write_output(os.path.join(args.test_support, "TopicList.h"), emit_list(modules))
        write_output(os.path.join(args.test_support, "TopicSamples.h"), emit_samples(modules))
        return 0
    if not (args.include_dir and args.source_dir):
        ap.error("--include-dir and --source-dir are needed")
    for mod in modules:
        write_output(os.path.join(args.include_dir, mod.name + ".h"), emit_header(mod))
        write_output(os.path.join(args.include_dir, mod.name + "PubSubTypes.h"), emit_pubsub_header(mod))
        write_output(os.path.join(args.source_dir, mod.name + ".cpp"), emit_source(mod))
        write_output(os.path.join(args.source_dir, mod.name + "PubSubTypes.cpp"), emit_pubsub_source(mod))
    return 0


if __name__ == "__main__":
    sys.exit(main())
