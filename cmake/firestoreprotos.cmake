# Generates the C++ protobuf and gRPC code of the Firestore v1 API at build time from the protos
# shipped by the npm package @google-cloud/firestore (installed by `npm ci` through
# scripts/install-deps, integrity-checked by package-lock.json), and builds it into the static
# library `tivra_firestore_protos`. No .proto file lives in this repository.

find_package(PkgConfig REQUIRED)
pkg_check_modules(TIVRA_GRPC REQUIRED IMPORTED_TARGET grpc++ protobuf)
find_program(TIVRA_PROTOC protoc REQUIRED)
find_program(TIVRA_GRPC_CPP_PLUGIN grpc_cpp_plugin REQUIRED)

set(TIVRA_FIRESTORE_PROTO_ROOT "${CMAKE_SOURCE_DIR}/node_modules/@google-cloud/firestore/build/protos")
if(NOT EXISTS "${TIVRA_FIRESTORE_PROTO_ROOT}/google/firestore/v1/firestore.proto")
  message(FATAL_ERROR "The Firestore protos are missing (${TIVRA_FIRESTORE_PROTO_ROOT}): "
                      "run scripts/install-deps, which installs the npm packages of package-lock.json.")
endif()

# Only what google/firestore/v1/firestore.proto needs, transitively; google/protobuf/* comes with
# libprotobuf and is read from the system include directory.
set(TIVRA_FIRESTORE_PROTOS
  google/api/annotations.proto
  google/api/client.proto
  google/api/field_behavior.proto
  google/api/http.proto
  google/api/launch_stage.proto
  google/api/routing.proto
  google/rpc/status.proto
  google/type/latlng.proto
  google/firestore/v1/aggregation_result.proto
  google/firestore/v1/bloom_filter.proto
  google/firestore/v1/common.proto
  google/firestore/v1/document.proto
  google/firestore/v1/explain_stats.proto
  google/firestore/v1/pipeline.proto
  google/firestore/v1/query.proto
  google/firestore/v1/query_profile.proto
  google/firestore/v1/write.proto
  google/firestore/v1/firestore.proto
)
set(TIVRA_FIRESTORE_SERVICE_PROTOS google/firestore/v1/firestore.proto)

set(_out "${CMAKE_BINARY_DIR}/generated/firestore")
file(MAKE_DIRECTORY "${_out}")
set(_sources)
set(_inputs)
foreach(_proto IN LISTS TIVRA_FIRESTORE_PROTOS)
  string(REGEX REPLACE "\\.proto$" "" _base "${_proto}")
  list(APPEND _sources "${_out}/${_base}.pb.cc" "${_out}/${_base}.pb.h")
  list(APPEND _inputs "${TIVRA_FIRESTORE_PROTO_ROOT}/${_proto}")
endforeach()
foreach(_proto IN LISTS TIVRA_FIRESTORE_SERVICE_PROTOS)
  string(REGEX REPLACE "\\.proto$" "" _base "${_proto}")
  list(APPEND _sources "${_out}/${_base}.grpc.pb.cc" "${_out}/${_base}.grpc.pb.h")
endforeach()

add_custom_command(
  OUTPUT ${_sources}
  COMMAND ${TIVRA_PROTOC} -I/usr/include -I${TIVRA_FIRESTORE_PROTO_ROOT} --cpp_out=${_out} ${TIVRA_FIRESTORE_PROTOS}
  COMMAND ${TIVRA_PROTOC} -I/usr/include -I${TIVRA_FIRESTORE_PROTO_ROOT} --grpc_out=${_out}
          --plugin=protoc-gen-grpc=${TIVRA_GRPC_CPP_PLUGIN} ${TIVRA_FIRESTORE_SERVICE_PROTOS}
  WORKING_DIRECTORY ${TIVRA_FIRESTORE_PROTO_ROOT}
  DEPENDS ${_inputs} "${CMAKE_SOURCE_DIR}/package-lock.json"
  COMMENT "Generating the Firestore v1 protobuf and gRPC code"
  VERBATIM
)

add_library(tivra_firestore_protos STATIC ${_sources})
set_target_properties(tivra_firestore_protos PROPERTIES AUTOMOC OFF AUTORCC OFF AUTOUIC OFF
                                                        POSITION_INDEPENDENT_CODE ON)
# Generated code: its warnings are not ours to fix.
target_compile_options(tivra_firestore_protos PRIVATE -w)
target_include_directories(tivra_firestore_protos SYSTEM PUBLIC "${_out}")
target_link_libraries(tivra_firestore_protos PUBLIC PkgConfig::TIVRA_GRPC)
