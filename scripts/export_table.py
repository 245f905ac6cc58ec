#!/usr/bin/env python3
"""The one reader of src/frame/exports.table, the table of the library's exports.

The build calls it to write every list of export names a target needs; the bindings'
generator imports it. Each row: symbol, result word, the names exported on win32, win64 and
linux ("=" the symbol itself, "-" not carried, commas between several), then the arguments as
name:word. A row that breaks a rule stops the build with the table's file and line.

Usage: export_table.py lists TABLE OUTPUT_DIRECTORY win32|win64|linux
writes into OUTPUT_DIRECTORY, each only when its content changes, and prints the count of
names the target exports:
  exports.def          win32/win64: the linker's .def ("Name = Internal")
  imports.def          win32/win64: the input of dlltool for the import library, mapping the
                       symbols that code compiled against tessaly.h refers to onto the names
  tessaly.map          linux: the ELF version script (the names and nothing else)
  export_names.txt     the names the built binary must export, one a line, sorted
  export_names.h       the same as a C++ array, for the test programs
  header_check.cpp     a unit that compiles only if tessaly.h declares every export of the
                       table with exactly the table's types
  import_references.h  win32/win64: an array of every export's address, for a C host that
                       links the import library
"""
import re
import sys
from dataclasses import dataclass
from pathlib import Path

TARGETS = ("win32", "win64", "linux")

# The C type of each word. Without jni.h, tessaly.h declares the JNI words as void *.
C_TYPES = {
    "int32": "int32_t", "uint32": "uint32_t", "byte": "int32_t", "flag": "int32_t", "bool8": "uint8_t",
    "double": "double", "text": "const char *", "text-buffer": "char *", "text-reference": "char **",
    "bytes": "uint8_t *", "const-bytes": "const uint8_t *", "const-memory": "const void *",
    "int32-pointer": "int32_t *", "uint32-pointer": "uint32_t *", "handle": "uintptr_t",
    "jni-env": "void *", "jni-object": "void *", "none": "void",
}
ARGUMENT_WORDS = {"int32", "uint32", "byte", "flag", "text", "text-buffer", "text-reference", "bytes",
                  "const-bytes", "const-memory", "int32-pointer", "uint32-pointer", "handle", "jni-env", "jni-object"}
RESULT_WORDS = {"none", "int32", "uint32", "double", "handle", "text-buffer", "bool8"}
ARGUMENT = re.compile(r"^([A-Za-z_][A-Za-z0-9_]*):([a-z0-9-]+)$")


@dataclass(frozen=True)
class Export:
    symbol: str
    result: str
    names: dict  # target -> the names it exports the symbol under ([] when not carried)
    arguments: tuple  # (name, word) pairs

    @property
    def argument_bytes(self):
        """The stdcall decoration's N: every argument takes one 32-bit slot on 32-bit Windows."""
        return 4 * len(self.arguments)


class TableError(ValueError):
    pass


def read(path):
    exports, symbols = [], set()
    for number, line in enumerate(Path(path).read_text().splitlines(), 1):
        fields = line.split()
        if not fields or fields[0].startswith("#"):
            continue

        def fail(message):
            raise TableError(f"{path}:{number}: {message}")

        if len(fields) < 5:
            fail("needs symbol, result, win32, win64 and linux")
        symbol, result, *columns = fields[:5]
        if symbol in symbols:
            fail(f"{symbol} appears twice")
        symbols.add(symbol)
        arguments = []
        for argument in fields[5:]:
            match = ARGUMENT.match(argument)
            if not match:
                fail(f"argument '{argument}' is not name:word")
            if match[2] not in ARGUMENT_WORDS:
                fail(f"'{match[2]}' is not an argument word")
            arguments.append((match[1], match[2]))
        if result not in RESULT_WORDS:
            fail(f"'{result}' is not a result word")
        names = {target: ([] if column == "-" else [symbol if n == "=" else n for n in column.split(",")])
                 for target, column in zip(TARGETS, columns)}
        export = Export(symbol, result, names, tuple(arguments))
        # Every column is checked, whatever the target, so that a wrong row fails everywhere.
        for target_names in names.values():
            for name in target_names:
                decoration = re.search(r"@([0-9]+)$", name)
                if decoration and int(decoration[1]) != export.argument_bytes:
                    fail(f"{name}: {symbol} takes {export.argument_bytes} argument bytes")
        exports.append(export)
    return exports


def write_if_changed(path, content):
    """Leaves an unchanged file alone, so that an unchanged table rebuilds nothing."""
    if not path.exists() or path.read_text() != content:
        path.write_text(content)


def write_lists(exports, output_directory, target):
    def_lines, import_lines, references, names = [], [], [], []
    check = ("// Generated from exports.table: compiles only if tessaly.h declares every export\n"
             "// with exactly the table's types.\n#include <type_traits>\n\n#include \"tessaly.h\"\n\n")
    for export in exports:
        argument_list = ", ".join(C_TYPES[word] for _, word in export.arguments) or "void"
        check += (f"static_assert(std::is_same_v<decltype(&{export.symbol}), "
                  f"{C_TYPES[export.result]} (TESSALY_API *)({argument_list})>,\n"
                  f"              \"tessaly.h declares {export.symbol} otherwise than exports.table\");\n")
        exported = export.names[target]
        if not exported:
            continue
        # The stdcall symbol the 32-bit compiler emits.
        internal = f"{export.symbol}@{export.argument_bytes}" if target == "win32" else export.symbol
        for name in exported:
            def_lines.append(f"    {name} = {internal}\n")
            names.append(name)
        # A host's reference to the symbol binds to one name: its own where the DLL exports it.
        bound = export.symbol if export.symbol in exported else exported[0]
        import_lines.append(f"    {internal} == {bound}\n")
        references.append(f"    (tessaly_any_export)&{export.symbol},\n")

    names.sort()
    names_array = "\n".join(f'    "{name}",' for name in names)
    output_directory.mkdir(parents=True, exist_ok=True)
    write_if_changed(output_directory / "export_names.txt", "\n".join(names) + "\n")
    write_if_changed(output_directory / "export_names.h",
                     f"// Generated from exports.table: the {len(names)} names this target exports, sorted.\n"
                     "#pragma once\n\nnamespace tessaly {\ninline constexpr const char* exportedNames[] = {\n"
                     f"{names_array}\n}};\n}}  // namespace tessaly\n")
    write_if_changed(output_directory / "header_check.cpp", check)
    if target == "linux":
        map_names = "\n".join(f"    {name};" for name in names)
        write_if_changed(output_directory / "tessaly.map",
                         "/* Generated from exports.table: libtessaly.so exports these names and nothing else. */\n"
                         f"TESSALY_6 {{\n  global:\n{map_names}\n  local:\n    *;\n}};\n")
    else:
        header = "LIBRARY TessalyEn_M.dll\nEXPORTS\n"
        write_if_changed(output_directory / "exports.def", header + "".join(def_lines))
        write_if_changed(output_directory / "import_references.h",
                         "/* Generated from exports.table: every export of this target's DLL, referred to through\n"
                         "   tessaly.h, so that a program built with it imports each one and does not start unless\n"
                         "   the DLL exports them all. */\n"
                         "#include \"tessaly.h\"\n\ntypedef void (*tessaly_any_export)(void);\n\n"
                         f"static const tessaly_any_export tessaly_every_export[] = {{\n{''.join(references)}}};\n")
        write_if_changed(output_directory / "imports.def", header + "".join(import_lines))
    return len(names)


def main(arguments):
    if len(arguments) != 4 or arguments[0] != "lists" or arguments[3] not in TARGETS:
        sys.exit(__doc__.split("\n\n")[1])
    try:
        exports = read(arguments[1])
    except TableError as error:
        sys.exit(str(error))
    print(write_lists(exports, Path(arguments[2]), arguments[3]))


if __name__ == "__main__":
    main(sys.argv[1:])
