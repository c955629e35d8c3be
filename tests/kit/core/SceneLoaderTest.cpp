/*
 * Follows the scene loader through a whole transition: the animator covers the screen, waits
 * during the load and then uncovers the new scene. Loading and animation advance with frames, so
 * the tests step them by hand and look at the state in between.
 */
#include "engine/core/Animator.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "kit/core/SceneLoader.h"
#include "tests/support/KitWorld.h"

using namespace Lanthorn::Core;

namespace {

class SceneLoaderTest : public KitWorld {};

TEST_F(SceneLoaderTest, TransitionLoadsTheNamedSceneAndEndsAfterTheLoad) {
    auto& gm = MakeGameManager();
    SceneLoader& loader = *gm.SceneLoader();
    auto* animator = loader.Object().GetComponent<Engine::Animator>();
    ASSERT_NE(animator, nullptr);
    int loaded = 0;
    loader.ONSceneLoaded.Subscribe([&] { ++loaded; });

    loader.OpenLevel("Arena2");
    // An index of -1 means that the load goes by name.
    EXPECT_EQ(loader.LevelIndexToLoad(), -1);
    EXPECT_TRUE(animator->GetTrigger("Trigger"));
    auto* cover = loader.Object().GetComponent<Engine::CanvasGroup>();
    ASSERT_NE(cover, nullptr);
    bool sawCover = false, sawWait = false;
    float coverWhileLoading = 0.0f;
    // The limit of 120 frames turns a load that never finishes into a failed assertion instead of
    // an endless loop. The flags remember states that may be over by the time the loop ends.
    for (int i = 0; i < 120 && world->Scenes().ActiveScene()->Name() != "Arena2"; ++i) {
        Frame();
        sawCover = sawCover || animator->IsInState("Cover");
        sawWait = sawWait || animator->IsInState("Wait");
        if (animator->IsInState("Wait")) coverWhileLoading = cover->alpha;
    }
    ASSERT_EQ(world->Scenes().ActiveScene()->Name(), "Arena2");
    EXPECT_TRUE(sawCover);
    EXPECT_TRUE(sawWait);
    EXPECT_FLOAT_EQ(loader.Fill(), 1.0f);
    EXPECT_FLOAT_EQ(loader.fillImage->fillAmount, 1.0f);
    EXPECT_FLOAT_EQ(coverWhileLoading, 1.0f);  // the screen is covered while the scene changes
    for (int i = 0; i < 60; ++i) Frame();
    EXPECT_TRUE(animator->IsInState("Idle"));  // "Loaded" played the ending
    EXPECT_FLOAT_EQ(cover->alpha, 0.0f);
    EXPECT_FALSE(cover->blocksRaycasts);
    EXPECT_GE(loaded, 2);                      // the arena, then the menu it loads beside it
    EXPECT_EQ(GameManager::Instance(), &gm);
}

TEST_F(SceneLoaderTest, RestartReloadsTheActiveSceneByIndexNotByName) {
    auto& gm = MakeGameManager(2);
    SceneLoader& loader = *gm.SceneLoader();
    loader.OpenLevel("Arena2");
    // No frame has passed since OpenLevel, so Arena1, at index 2, is still the active scene. The
    // name Arena2 is left standing, but an index other than -1 decides what is loaded.
    loader.RestartLevel();
    EXPECT_EQ(loader.LevelIndexToLoad(), 2);
    EXPECT_EQ(loader.LevelNameToLoad(), "Arena2");
    for (int i = 0; i < 120; ++i) Frame();
    EXPECT_EQ(world->Scenes().ActiveScene()->Name(), "Arena1");
}

}  // namespace
