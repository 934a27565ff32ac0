# Installed documents keep working links. In the source tree README.md links to docs/cli.md;
# installed, each package has its own folder /usr/share/doc/<package>/, so a link becomes the
# file's name where the same package holds it, else ../<package>/<file> of the package that
# does. A link to a file that no package installs stops the configuration.

# vantor_doc_copy(SOURCE PACKAGE OUT_VAR): a copy of SOURCE for PACKAGE's folder in the build
# tree, with its links rewritten (Markdown files) or as it is (images). Needs
# vantor_doc_files_<package> (the file names the package holds) and vantor_doc_owner_<file>.
function(vantor_doc_copy source package out_var)
  get_filename_component(name ${source} NAME)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${package}/${name})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  if(NOT name MATCHES "\\.md$")
    configure_file(${source} ${out} COPYONLY)
    set(${out_var} ${out} PARENT_SCOPE)
    return()
  endif()
  file(READ ${source} text)
  # "](" becomes a marker first: CMake's lists do not split inside square brackets.
  set(mark "@VANTOR_LINK@(")
  string(REPLACE "](" "${mark}" text "${text}")
  string(REGEX MATCHALL "@VANTOR_LINK@\\([^) ]+\\)" links "${text}")
  if(links)
    list(REMOVE_DUPLICATES links)
  endif()
  foreach(link IN LISTS links)
    # "@VANTOR_LINK@(target#anchor)": split at the first "#".
    string(REGEX REPLACE "^@VANTOR_LINK@\\((.*)\\)$" "\\1" target "${link}")
    set(anchor "")
    string(FIND "${target}" "#" hash)
    if(hash GREATER_EQUAL 0)
      string(SUBSTRING "${target}" ${hash} -1 anchor)
      string(SUBSTRING "${target}" 0 ${hash} target)
    endif()
    # Anchors within the page and addresses elsewhere stay as they are.
    if(target STREQUAL "" OR target MATCHES "^[a-z]+:")
      continue()
    endif()
    get_filename_component(file ${target} NAME)
    if(file IN_LIST vantor_doc_files_${package})
      set(installed ${file})
    elseif(DEFINED vantor_doc_owner_${file})
      set(installed ../${vantor_doc_owner_${file}}/${file})
    else()
      message(FATAL_ERROR "${source} links to ${target}, which no package installs")
    endif()
    string(REPLACE "${link}" "${mark}${installed}${anchor})" text "${text}")
  endforeach()
  string(REPLACE "${mark}" "](" text "${text}")
  file(WRITE ${out}.new "${text}")
  # Rewritten only when it changes, so that an unchanged document is not installed anew.
  file(COPY_FILE ${out}.new ${out} ONLY_IF_DIFFERENT)
  file(REMOVE ${out}.new)
  set(${out_var} ${out} PARENT_SCOPE)
endfunction()
