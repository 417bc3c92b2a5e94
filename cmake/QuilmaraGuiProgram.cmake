# quilmara_gui_program(target): links an executable as a Windows GUI program, so that starting it
# (at login too) opens no console window, whose closing would end the program without saving.
# No effect elsewhere.
function(quilmara_gui_program target)
  set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
endfunction()
