# The house, bottom up: every library, the folder it is made of, and what it
# builds on. A library may use the ones it names and what they build on, and
# nothing else: the build links exactly this graph, and the `layers` test
# fails on an include or a symbol that crosses it. A name must be declared
# before it is used, so the graph cannot loop.

# The platform, in five layers.
tovanel_layer(platform_base     platform/base)
tovanel_layer(platform_graphics platform/graphics USES platform_base
              PACKAGES freetype2 fontconfig libpng harfbuzz:headers)
tovanel_layer(platform_window   platform/window   USES platform_graphics PACKAGES sdl2)
tovanel_layer(platform_widgets  platform/widgets  USES platform_window)
tovanel_layer(platform_desktop  platform/desktop  USES platform_widgets PACKAGES x11)

# The reader. Where two subsystems lean on each other, each is split into
# tiers, so that the graph keeps one direction.
# The codec, the matcher and the export take the text mode as a parameter;
# the program-wide state sits above the codec and fills it in.
tovanel_layer(content           content           USES platform_base)
tovanel_layer(codec_mapping     codec/mapping     USES content)
tovanel_layer(shell_state       shell/state       USES codec_mapping)
tovanel_layer(view_fonts        view/fonts        USES shell_state platform_graphics)
tovanel_layer(codec_glyphs      codec/glyphs      USES view_fonts)
tovanel_layer(view_layout       view/layout       USES codec_glyphs)
tovanel_layer(view_navigation   view/navigation   USES view_layout platform_window)
tovanel_layer(search            search            USES view_navigation platform_desktop)
tovanel_layer(clipboard         clipboard         USES view_fonts platform_desktop)
tovanel_layer(shell_services    shell/services    USES view_layout platform_desktop)
tovanel_layer(contents          contents          USES shell_services)
tovanel_layer(dialogs           dialogs           USES shell_services)
tovanel_layer(shell_app         shell/app         USES shell_services view_navigation contents search clipboard
              dialogs EXCLUDE main.cpp)

# Host tools.
tovanel_layer(tools_common      tools/common)
tovanel_layer(tools_pack        tools/pack        USES codec_mapping tools_common PACKAGES fribidi
              EXCLUDE pack_main.cpp)
tovanel_layer(tools_rc          tools/rc          USES platform_base tools_common
              EXCLUDE resource_compiler.cpp)
tovanel_layer(tools_keyboard    tools/keyboard    USES codec_mapping platform_graphics tools_common
              EXCLUDE keyboard_main.cpp)
tovanel_layer(tools_icon       tools/icon        USES tools_rc PACKAGES libpng EXCLUDE icon_main.cpp)
tovanel_layer(tools_embed       tools/embed       USES tools_common EXCLUDE embed_resources.cpp)
tovanel_layer(tools_layers      tools/layers      EXCLUDE layers_main.cpp)
