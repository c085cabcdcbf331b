# Our own firmware, assembled from NASM sources into assets/firmware of the build tree.
find_program(NASM_EXECUTABLE nasm REQUIRED)
set(OXB_FIRMWARE_DIR "${CMAKE_BINARY_DIR}/assets/firmware")

# oxb_nasm_binary(OUT_VAR SOURCE OUTPUT): flat binary from one NASM source; OUT_VAR
# receives the output path for a custom target's DEPENDS.
function(oxb_nasm_binary out_var source output)
  get_filename_component(dir "${source}" DIRECTORY)
  get_filename_component(out_dir "${output}" DIRECTORY)
  # NASM's own dependency output leaves out included files, so every source beside
  # this one counts as a dependency.
  file(GLOB neighbours CONFIGURE_DEPENDS "${dir}/*.asm" "${dir}/*.inc")
  add_custom_command(OUTPUT "${output}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${out_dir}"
    COMMAND ${NASM_EXECUTABLE} -f bin -w+all -I "${dir}/" -o "${output}" "${source}"
    DEPENDS "${source}" ${neighbours}
    COMMENT "Assembling ${source}"
    VERBATIM)
  set(${out_var} "${output}" PARENT_SCOPE)
endfunction()
