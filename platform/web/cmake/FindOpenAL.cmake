# Emscripten's OpenAL is built in (-lopenal, headers in its sysroot); its own FindOpenAL
# sets neither OpenAL_FOUND nor the OpenAL::OpenAL target the audio library links.
set(OpenAL_FOUND TRUE)
set(OPENAL_FOUND TRUE)
set(OPENAL_LIBRARY -lopenal)
if(NOT TARGET OpenAL::OpenAL)
  add_library(OpenAL::OpenAL INTERFACE IMPORTED)
  set_target_properties(OpenAL::OpenAL PROPERTIES INTERFACE_LINK_LIBRARIES -lopenal)
endif()
