# Makes the folders root/1 .. root/count, empty: whatever an earlier run left
# under root is removed first.
if(NOT root OR NOT count)
  message(FATAL_ERROR "fresh_folders.cmake needs -Droot=<folder> -Dcount=<number>")
endif()
file(REMOVE_RECURSE "${root}")
foreach(index RANGE 1 ${count})
  file(MAKE_DIRECTORY "${root}/${index}")
endforeach()
