# Our own firmware, assembled from NASM sources into assets/firmware of the build tree.
find_program(NASM_EXECUTABLE nasm REQUIRED)
set(OXB_FIRMWARE_DIR "${CMAKE_BINARY_DIR}/assets/firmware")

# oxb_nasm_binary(OUT_VAR SOURCE OUTPUT [INCLUDES file...]): flat binary from one NASM
# source; OUT_VAR receives the output path for a custom target's DEPENDS. INCLUDES
# names generated files the source includes; their folders join the include path.
function(oxb_nasm_binary out_var source output)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "" "INCLUDES")
  get_filename_component(dir "${source}" DIRECTORY)
  get_filename_component(out_dir "${output}" DIRECTORY)
  set(include_flags -I "${dir}/")
  foreach(generated ${arg_INCLUDES})
    get_filename_component(generated_dir "${generated}" DIRECTORY)
    list(APPEND include_flags -I "${generated_dir}/")
  endforeach()
  # NASM's own dependency output leaves out included files, so every source beside
  # this one counts as a dependency.
  file(GLOB neighbours CONFIGURE_DEPENDS "${dir}/*.asm" "${dir}/*.inc")
  add_custom_command(OUTPUT "${output}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${out_dir}"
    COMMAND ${NASM_EXECUTABLE} -f bin -w+all ${include_flags} -o "${output}" "${source}"
    DEPENDS "${source}" ${neighbours} ${arg_INCLUDES}
    COMMENT "Assembling ${source}"
    VERBATIM)
  set(${out_var} "${output}" PARENT_SCOPE)
endfunction()
