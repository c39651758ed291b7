#!/usr/bin/env python3
"""Generate the topic types of libmovtopic from the IDL files in libmovtopic/idl.

Reads the IDL subset the schema uses (modules, enums, @appendable structs with
long, float, boolean, octet, string, sequence<T>, T name[N] and struct or enum
members) and writes, per module M:
  M.h / M.cpp                         value classes and CDR functions
  MPubSubTypes.h / MPubSubTypes.cpp   type supports
With --test-support DIR it writes instead the test helpers TopicList.h (an
X-macro over every struct) and TopicSamples.h (sample fillers). The plain
records of include/idltostruct.h pair with the structs by name; from that
pairing it writes, each mode on its own:
  --facade-support DIR   TopicForward.h, TopicConvert.h, TopicConvert.cpp
                         (the conversions between topic types and records)
  --record-support DIR   RecordSamples.h (record fillers and comparisons)
  --record-text DIR      RecordText.h (records printed and set by member path)
  --cyclone-support DIR  cyclone_samples.h/.c (fillers and comparisons over
                         Cyclone idlc's C types)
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


# ---------------------------------------------------------------- plain records

# Record twins whose names are not the topic type's name with "Data" appended.
RECORD_NAMES = {"Arm::GripperInfos": "GripperStateData", "Arm::HandInfos": "HandStateData"}
# Record twins whose members carry no "m_" prefix.
UNPREFIXED = {"Arm::HandInfos"}
# Topic enumerations and their record twins, with the highest value copied.
RECORD_ENUMS = {"ParameterConfig::ParamType": ("ParamTypeEnum", 2),
                "MoveConfig::move_ctl": ("move_ctl_data", 5)}


def record_name(s):
    return RECORD_NAMES.get(s.full, s.name + "Data")


def record_cpp(t):
    if isinstance(t, Struct):
        return "::%s::%s" % (t.module, record_name(t))
    return "::%s::%s" % (t.module, RECORD_ENUMS["%s::%s" % (t.module, t.name)][0])


def rec_member(s, m):
    return m.name if s.full in UNPREFIXED else "m_" + m.name


def emit_forward(modules):
    out = [BANNER % "the IDL", "#ifndef MOVTOPIC_TOPIC_FORWARD_H\n#define MOVTOPIC_TOPIC_FORWARD_H\n\n"]
    for mod in modules:
        out.append("namespace %s {\n" % mod.name)
        out.extend("class %s;\n" % s.name for s in structs_of(mod))
        out.append("}  // namespace %s\n\n" % mod.name)
    out.append("#endif  // MOVTOPIC_TOPIC_FORWARD_H\n")
    return "".join(out)


def emit_convert_header(modules):
    out = [BANNER % "the IDL", "#ifndef MOVTOPIC_TOPIC_CONVERT_H\n#define MOVTOPIC_TOPIC_CONVERT_H\n\n",
           '#include "TopicForward.h"\n#include "idltostruct.h"\n\n',
           "// Member-by-member copies between the topic types and their plain records.\n",
           "// to_record expects a fresh record ({}), so that an enumeration value out of\n",
           "// range leaves the record's default.\nnamespace movtopic {\n\n"]
    for mod in modules:
        for s in structs_of(mod):
            out.append("void to_record(const %s& sample, %s& record);\n" % (s.cpp, record_cpp(s)))
            out.append("void to_sample(const %s& record, %s& sample);\n" % (record_cpp(s), s.cpp))
    out.append("\n}  // namespace movtopic\n\n#endif  // MOVTOPIC_TOPIC_CONVERT_H\n")
    return "".join(out)


def convert_elem(direction, t, src, dst):
    """One element from src to dst; direction is 'record' or 'sample'."""
    fn = "to_record" if direction == "record" else "to_sample"
    if isinstance(t, Struct):
        return "%s(%s, %s);" % (fn, src, dst)
    if isinstance(t, Enum):
        rec_enum, top = RECORD_ENUMS["%s::%s" % (t.module, t.name)]
        if direction == "sample":
            return ("%s = %s <= %du ? static_cast<%s>(%s) : static_cast<%s>(0);"
                    % (dst, src, top, t.cpp, src, t.cpp))
        if t.name == "move_ctl":
            # Out of range, the received value itself names none of the commands.
            return "%s = static_cast<%s>(static_cast<uint32_t>(%s));" % (dst, record_cpp(t), src)
        return ("if (static_cast<uint32_t>(%s) <= %du)\n    {\n        %s = static_cast<%s>(%s);\n    }"
                % (src, top, dst, record_cpp(t), src))
    return "%s = %s;" % (dst, src)


def emit_convert_source(modules):
    out = [BANNER % "the IDL", '#include "TopicModules.h"\n#include "TopicConvert.h"\n\n#include <cstddef>\n\n',
           "namespace movtopic {\n\n"]
    for mod in modules:
        for s in structs_of(mod):
            for direction in ("record", "sample"):
                if direction == "record":
                    out.append("void to_record(const %s& sample, %s& record)\n{\n" % (s.cpp, record_cpp(s)))
                else:
                    out.append("void to_sample(const %s& record, %s& sample)\n{\n" % (record_cpp(s), s.cpp))
                for m in s.members:
                    rm = "record.%s" % rec_member(s, m)
                    sm = "sample.%s()" % m.name
                    src, dst = (sm, rm) if direction == "record" else (rm, sm)
                    if m.array is not None:
                        out.append("    for (size_t i = 0; i < %d; ++i)\n    {\n        %s\n    }\n"
                                   % (m.array, convert_elem(direction, m.type, src + "[i]", dst + "[i]")))
                    elif isinstance(m.type, Seq):
                        out.append("    %s.resize(%s.size());\n" % (dst, src))
                        out.append("    for (size_t i = 0; i < %s.size(); ++i)\n    {\n        %s\n    }\n"
                                   % (src, convert_elem(direction, m.type.elem, src + "[i]", dst + "[i]")))
                    else:
                        out.append("    %s\n" % convert_elem(direction, m.type, src, dst))
                out.append("}\n\n")
    out.append("}  // namespace movtopic\n")
    return "".join(out)


def sample_value(t):
    """The value expression of the samples' fillers, shared by the record and C fillers."""
    if isinstance(t, Enum):
        return "1u + n++ %% %du" % max(1, len(t.enumerators) - 1)
    return {"long": "(int32_t)(n++) * -7919 + 13", "float": "(float)(n++) * 0.5f + 0.25f",
            "boolean": None, "octet": "(uint8_t)(n++ * 37u + 1u)"}[t.name]


def emit_record_samples(modules):
    """fill(): the record twin of topic_samples::fill, value for value; diff():
    the path of the first member that differs, empty when equal."""
    out = ["// Generated by libmovtopic/gen/topicgen.py; do not edit.\n",
           "#ifndef MOVTOPIC_RECORD_SAMPLES_H\n#define MOVTOPIC_RECORD_SAMPLES_H\n\n",
           "#include <cstddef>\n#include <cstdint>\n#include <string>\n\n",
           "#include \"TopicForward.h\"\n#include \"idltostruct.h\"\n\n",
           "namespace record_samples {\n\n",
           "// record_of<TopicType>::type is the plain record of that topic type.\n",
           "template<class Sample>\nstruct record_of;\n\n"]
    for mod in modules:
        for s in structs_of(mod):
            out.append("template<>\nstruct record_of<%s>\n{\n    typedef %s type;\n};\n" % (s.cpp, record_cpp(s)))
    out.append("\n")
    for mod in modules:
        for s in structs_of(mod):
            r = record_cpp(s)
            out.append("inline void fill(%s& r, uint32_t& n);\n" % r)
            out.append("inline std::string diff(const %s& a, const %s& b, const std::string& at);\n" % (r, r))
    out.append("\n")

    def fill_elem(t, dst):
        if isinstance(t, Struct):
            return "fill(%s, n);" % dst
        if isinstance(t, StringT):
            return "%s = \"%%s-\" + std::to_string(n++);" % dst
        if isinstance(t, Enum):
            return "%s = static_cast<%s>(%s);" % (dst, record_cpp(t), sample_value(t))
        if t.name == "boolean":
            return "%s = (n++, true);" % dst
        cast = {"long": "int32_t", "float": "float", "octet": "uint8_t"}[t.name]
        return "%s = static_cast<%s>(%s);" % (dst, cast, sample_value(t))

    def diff_elem(t, a, b, path):
        if isinstance(t, Struct):
            return "{\n        std::string d = diff(%s, %s, %s);\n        if (!d.empty()) return d;\n    }" % (a, b, path)
        return "if (!(%s == %s)) return %s;" % (a, b, path)

    for mod in modules:
        for s in structs_of(mod):
            r = record_cpp(s)
            out.append("inline void fill(%s& r, uint32_t& n)\n{\n" % r)
            for m in s.members:
                dst = "r.%s" % rec_member(s, m)
                if m.array is not None:
                    out.append("    for (size_t i = 0; i < %d; ++i)\n    {\n        %s\n    }\n"
                               % (m.array, fill_elem(m.type, dst + "[i]")))
                elif isinstance(m.type, Seq):
                    count = 3 if isinstance(m.type.elem, Struct) else 5
                    out.append("    %s.resize(%d);\n    for (auto& e : %s)\n    {\n        %s\n    }\n"
                               % (dst, count, dst, fill_elem(m.type.elem, "e")))
                elif isinstance(m.type, StringT):
                    out.append('    %s = "%s-" + std::to_string(n++);\n' % (dst, m.name))
                else:
                    out.append("    %s\n" % fill_elem(m.type, dst))
            out.append("}\n\n")
            out.append("inline std::string diff(const %s& a, const %s& b, const std::string& at)\n{\n" % (r, r))
            for m in s.members:
                f = rec_member(s, m)
                path = 'at + ".%s"' % f
                if m.array is not None:
                    out.append("    for (size_t i = 0; i < %d; ++i)\n    {\n        %s\n    }\n"
                               % (m.array, diff_elem(m.type, "a.%s[i]" % f, "b.%s[i]" % f,
                                                     '%s + "[" + std::to_string(i) + "]"' % path)))
                elif isinstance(m.type, Seq):
                    out.append("    if (a.%s.size() != b.%s.size()) return %s + \".size\";\n" % (f, f, path))
                    out.append("    for (size_t i = 0; i < a.%s.size(); ++i)\n    {\n        %s\n    }\n"
                               % (f, diff_elem(m.type.elem, "a.%s[i]" % f, "b.%s[i]" % f,
                                               '%s + "[" + std::to_string(i) + "]"' % path)))
                else:
                    out.append("    %s\n" % diff_elem(m.type, "a.%s" % f, "b.%s" % f, path))
            out.append("    return std::string();\n}\n\n")
    out.append("}  // namespace record_samples\n\n#endif\n")
    return "".join(out)


def c_name(t):
    return "%s_%s" % (t.module, t.name)


def emit_cyclone_samples(modules):
    """C fillers, comparisons and a by-name table over Cyclone's idlc types,
    with the same values as topic_samples::fill."""
    h = ["/* Generated by libmovtopic/gen/topicgen.py; do not edit. */\n",
         "#ifndef MOVTOPIC_CYCLONE_SAMPLES_H\n#define MOVTOPIC_CYCLONE_SAMPLES_H\n\n",
         "#include <stdint.h>\n\n#include \"dds/dds.h\"\n\n",
         "struct cyclone_type\n{\n  const char* name;\n  const dds_topic_descriptor_t* desc;\n",
         "  void (*fill)(void* sample, uint32_t* n);\n",
         "  /* 0 when equal; otherwise writes the path of the first difference. */\n",
         "  int (*diff)(const void* a, const void* b, char* at, size_t at_size);\n};\n\n",
         "/* NULL when the schema has no such struct. */\n",
         "const struct cyclone_type* cyclone_type_named(const char* name);\n\n#endif\n"]
    c = ["/* Generated by libmovtopic/gen/topicgen.py; do not edit. */\n",
         "#include \"cyclone_samples.h\"\n\n#include <stdio.h>\n#include <string.h>\n\n"]
    for mod in modules:
        c.append('#include "%s.h"\n' % mod.name)
    c.append("\n")
    for mod in modules:
        for s in structs_of(mod):
            c.append("static void fill_%s(%s* s, uint32_t* np);\n" % (c_name(s), c_name(s)))
            c.append("static int diff_%s(const %s* a, const %s* b, char* at, size_t at_size);\n"
                     % (c_name(s), c_name(s), c_name(s)))
    c.append("""
static void path_add(char* at, size_t at_size, const char* member, long index)
{
  size_t len = strlen(at);
  if (index >= 0)
    snprintf(at + len, at_size - len, ".%s[%ld]", member, index);
  else
    snprintf(at + len, at_size - len, ".%s", member);
}

static char* fill_string(const char* member, uint32_t* np)
{
  char text[64];
  snprintf(text, sizeof(text), "%s-%u", member, (*np)++);
  return dds_string_dup(text);
}

""")

    def cfill(t, dst):
        if isinstance(t, Struct):
            return "fill_%s(&%s, np);" % (c_name(t), dst)
        if isinstance(t, Enum):
            return "%s = (%s)(%s);" % (dst, c_name(t), sample_value(t).replace("n++", "(*np)++"))
        if t.name == "boolean":
            return "%s = true; (*np)++;" % dst
        return "%s = %s;" % (dst, sample_value(t).replace("n++", "(*np)++"))

    def cdiff(t, a, b, member, index):
        idx = index if index else "-1"
        if isinstance(t, Struct):
            return ("{ size_t len = strlen(at); path_add(at, at_size, \"%s\", %s); "
                    "if (diff_%s(&%s, &%s, at, at_size)) return 1; at[len] = 0; }"
                    % (member, idx, c_name(t), a, b))
        if isinstance(t, StringT):
            cond = "strcmp(%s ? %s : \"\", %s ? %s : \"\") != 0" % (a, a, b, b)
        else:
            cond = "%s != %s" % (a, b)
        return "if (%s) { path_add(at, at_size, \"%s\", %s); return 1; }" % (cond, member, idx)

    for mod in modules:
        for s in structs_of(mod):
            n = c_name(s)
            c.append("static void fill_%s(%s* s, uint32_t* np)\n{\n" % (n, n))
            for m in s.members:
                dst = "s->%s" % m.name
                if m.array is not None:
                    c.append("  for (int i = 0; i < %d; i++)\n  {\n    %s\n  }\n" % (m.array, cfill(m.type, dst + "[i]")))
                elif isinstance(m.type, Seq):
                    count = 3 if isinstance(m.type.elem, Struct) else 5
                    et = c_name(m.type.elem) if isinstance(m.type.elem, Struct) else "uint8_t"
                    c.append("  %s._buffer = dds_alloc(%d * sizeof(%s));\n" % (dst, count, et))
                    c.append("  %s._length = %s._maximum = %d;\n  %s._release = true;\n" % (dst, dst, count, dst))
                    c.append("  for (int i = 0; i < %d; i++)\n  {\n    %s\n  }\n"
                             % (count, cfill(m.type.elem, dst + "._buffer[i]")))
                elif isinstance(m.type, StringT):
                    c.append('  %s = fill_string("%s", np);\n' % (dst, m.name))
                else:
                    c.append("  %s\n" % cfill(m.type, dst))
            c.append("}\n\n")
            c.append("static int diff_%s(const %s* a, const %s* b, char* at, size_t at_size)\n{\n" % (n, n, n))
            for m in s.members:
                f = m.name
                if m.array is not None:
                    c.append("  for (int i = 0; i < %d; i++)\n  {\n    %s\n  }\n"
                             % (m.array, cdiff(m.type, "a->%s[i]" % f, "b->%s[i]" % f, f, "i")))
                elif isinstance(m.type, Seq):
                    c.append("  if (a->%s._length != b->%s._length) { path_add(at, at_size, \"%s._length\", -1); return 1; }\n"
                             % (f, f, f))
                    c.append("  for (uint32_t i = 0; i < a->%s._length; i++)\n  {\n    %s\n  }\n"
                             % (f, cdiff(m.type.elem, "a->%s._buffer[i]" % f, "b->%s._buffer[i]" % f, f, "(long)i")))
                else:
                    c.append("  %s\n" % cdiff(m.type, "a->%s" % f, "b->%s" % f, f, None))
            c.append("  return 0;\n}\n\n")
            c.append("static void fill_any_%s(void* s, uint32_t* np)\n{\n  fill_%s((%s*)s, np);\n}\n\n" % (n, n, n))
            c.append("static int diff_any_%s(const void* a, const void* b, char* at, size_t at_size)\n{\n"
                     "  return diff_%s((const %s*)a, (const %s*)b, at, at_size);\n}\n\n" % (n, n, n, n))
    c.append("static const struct cyclone_type types[] = {\n")
    for mod in modules:
        for s in structs_of(mod):
            n = c_name(s)
            c.append('  {"%s", &%s_desc, fill_any_%s, diff_any_%s},\n' % (s.full, n, n, n))
    c.append("};\n\nconst struct cyclone_type* cyclone_type_named(const char* name)\n{\n"
             "  for (size_t i = 0; i < sizeof(types) / sizeof(types[0]); i++)\n"
             "    if (strcmp(types[i].name, name) == 0)\n      return &types[i];\n  return NULL;\n}\n")
    return "".join(h), "".join(c)


def emit_record_text(modules):
    """print(): one "path = value" line per member; assign(): set the member a
    path of the same form names, from text."""
    out = ["// Generated by libmovtopic/gen/topicgen.py; do not edit.\n",
           "#ifndef MOVTOPIC_RECORD_TEXT_H\n#define MOVTOPIC_RECORD_TEXT_H\n\n",
           "#include <cerrno>\n#include <cstddef>\n#include <cstdint>\n#include <cstdlib>\n#include <ostream>\n",
           "#include <string>\n#include <type_traits>\n\n#include \"idltostruct.h\"\n\nnamespace record_text {\n\n",
           """// Longest sequence a path may grow.
constexpr size_t kMaxElements = 1000;

inline bool take_member(const std::string& path, const char* name, std::string& rest)
{
    const size_t n = std::char_traits<char>::length(name);
    if (path.compare(0, n, name) != 0 || (path.size() > n && path[n] != '.' && path[n] != '['))
    {
        return false;
    }
    rest = path.substr(n);
    return true;
}

inline bool take_index(std::string& rest, size_t& index)
{
    const size_t close = rest.find(']');
    if (rest.empty() || rest[0] != '[' || close == std::string::npos || close == 1)
    {
        return false;
    }
    index = 0;
    for (size_t i = 1; i < close; ++i)
    {
        if (rest[i] < '0' || rest[i] > '9' || index > kMaxElements)
        {
            return false;
        }
        index = index * 10 + static_cast<size_t>(rest[i] - '0');
    }
    rest = rest.substr(close + 1);
    return true;
}

inline bool take_dot(std::string& rest)
{
    if (rest.size() < 2 || rest[0] != '.')
    {
        return false;
    }
    rest = rest.substr(1);
    return true;
}

inline bool parse_integer(const std::string& text, long long low, long long high, long long& value)
{
    if (text.empty())
    {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(text.c_str(), &end, 0);
    return errno == 0 && *end == '\\0' && value >= low && value <= high;
}

inline bool parse(const std::string& text, int32_t& v)
{
    long long x;
    return parse_integer(text, INT32_MIN, INT32_MAX, x) && (v = static_cast<int32_t>(x), true);
}

inline bool parse(const std::string& text, uint8_t& v)
{
    long long x;
    return parse_integer(text, 0, 255, x) && (v = static_cast<uint8_t>(x), true);
}

inline bool parse(const std::string& text, bool& v)
{
    if (text == "1" || text == "true")
    {
        return v = true, true;
    }
    if (text == "0" || text == "false")
    {
        return v = false, true;
    }
    return false;
}

inline bool parse(const std::string& text, float& v)
{
    if (text.empty())
    {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    v = std::strtof(text.c_str(), &end);
    return errno == 0 && *end == '\\0';
}

inline bool parse(const std::string& text, std::string& v)
{
    v = text;
    return true;
}

template<class E>
typename std::enable_if<std::is_enum<E>::value, bool>::type parse(const std::string& text, E& v)
{
    long long x;
    return parse_integer(text, 0, UINT32_MAX, x) && (v = static_cast<E>(x), true);
}

template<class T>
void print_value(std::ostream& os, const T& v)
{
    os << v;
}

inline void print_value(std::ostream& os, const std::string& v)
{
    os << '"' << v << '"';
}

inline void print_value(std::ostream& os, uint8_t v)
{
    os << static_cast<unsigned>(v);
}

inline void print_value(std::ostream& os, bool v)
{
    os << (v ? 1 : 0);
}

"""]
    for mod in modules:
        for s in structs_of(mod):
            r = record_cpp(s)
            out.append("inline void print(std::ostream& os, const %s& r, const std::string& at);\n" % r)
            out.append("inline bool assign(%s& r, const std::string& path, const std::string& value);\n" % r)
    out.append("\n")

    def is_struct(t):
        return isinstance(t, Struct)

    for mod in modules:
        for s in structs_of(mod):
            r = record_cpp(s)
            out.append("inline void print(std::ostream& os, const %s& r, const std::string& at)\n{\n" % r)
            for m in s.members:
                f = rec_member(s, m)
                name = '(at.empty() ? "" : at + ".") + "%s"' % f
                if m.array is not None or isinstance(m.type, Seq):
                    size = str(m.array) if m.array is not None else "r.%s.size()" % f
                    elem = m.type if m.array is not None else m.type.elem
                    item = '%s + "[" + std::to_string(i) + "]"' % name
                    body = ("print(os, r.%s[i], %s);" % (f, item) if is_struct(elem) else
                            'os << %s << " = "; print_value(os, r.%s[i]); os << "\\n";' % (item, f))
                    out.append("    for (size_t i = 0; i < %s; ++i)\n    {\n        %s\n    }\n" % (size, body))
                elif is_struct(m.type):
                    out.append("    print(os, r.%s, %s);\n" % (f, name))
                else:
                    out.append('    os << %s << " = ";\n    print_value(os, r.%s);\n    os << "\\n";\n' % (name, f))
            out.append("}\n\n")
            out.append("inline bool assign(%s& r, const std::string& path, const std::string& value)\n{\n"
                       "    std::string rest;\n    size_t i = 0;\n" % r)
            for m in s.members:
                f = rec_member(s, m)
                out.append('    if (take_member(path, "%s", rest))\n    {\n' % f)
                if m.array is not None or isinstance(m.type, Seq):
                    elem = m.type if m.array is not None else m.type.elem
                    if m.array is not None:
                        out.append("        if (!take_index(rest, i) || i >= %d)\n        {\n"
                                   "            return false;\n        }\n" % m.array)
                    else:
                        out.append("        if (!take_index(rest, i) || i >= kMaxElements)\n        {\n"
                                   "            return false;\n        }\n")
                        out.append("        if (r.%s.size() <= i)\n        {\n            r.%s.resize(i + 1);\n"
                                   "        }\n" % (f, f))
                    if is_struct(elem):
                        out.append("        return take_dot(rest) && assign(r.%s[i], rest, value);\n" % f)
                    else:
                        out.append("        return rest.empty() && parse(value, r.%s[i]);\n" % f)
                elif is_struct(m.type):
                    out.append("        return take_dot(rest) && assign(r.%s, rest, value);\n" % f)
                else:
                    out.append("        return rest.empty() && parse(value, r.%s);\n" % f)
                out.append("    }\n")
            out.append("    static_cast<void>(i);\n    return false;\n}\n\n")
    out.append("}  // namespace record_text\n\n#endif\n")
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
    ap.add_argument("--facade-support", help="write TopicForward.h, TopicConvert.h and TopicConvert.cpp here instead")
    ap.add_argument("--record-support", help="write RecordSamples.h here instead")
    ap.add_argument("--record-text", help="write RecordText.h (print and assign by path) here instead")
    ap.add_argument("--cyclone-support", help="write cyclone_samples.h and cyclone_samples.c here instead")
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

    if args.facade_support:
        write_output(os.path.join(args.facade_support, "TopicForward.h"), emit_forward(modules))
        write_output(os.path.join(args.facade_support, "TopicConvert.h"), emit_convert_header(modules))
        write_output(os.path.join(args.facade_support, "TopicConvert.cpp"), emit_convert_source(modules))
        return 0
    if args.record_support:
        write_output(os.path.join(args.record_support, "RecordSamples.h"), emit_record_samples(modules))
        return 0
    if args.record_text:
        write_output(os.path.join(args.record_text, "RecordText.h"), emit_record_text(modules))
        return 0
    if args.cyclone_support:
        header, source = emit_cyclone_samples(modules)
        write_output(os.path.join(args.cyclone_support, "cyclone_samples.h"), header)
        write_output(os.path.join(args.cyclone_support, "cyclone_samples.c"), source)
        return 0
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
